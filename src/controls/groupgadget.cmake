# Writes a control group's gadget header from the group's data file:
#   cmake -DDATA=busycontrols.json -DOUT=busycontrolsgadget.h -P groupgadget.cmake
#
# A group is a list of controls, each a name, a class and a look (place and text), and the
# C++ that declares, makes and places them is the same for every group but for those
# facts. So the facts are data, one line a control, and this one script writes the rest:
# the gadget with a property and a member per control (the view reads the property, the
# features the member, both under the control's object name) and a constructor that makes
# the controls through ControlFactory and gives each its look. What a group does (its
# onEntry and the functions beside it) stays hand-written in the group's .cpp.
#
# The data file:
#   { "group": "BusyControls",
#     "about": "The class's header comment.",
#     "controls": [
#       { "name": "preloader3", "x": 200, "y": 180 },
#       { "name": "videoCamera", "class": "VideoSurface", "x": 60, "y": 120,
#         "text": "shown text", "note": "a comment on the member" } ] }
# "class" is Control where it is left out, and "text" empty.

cmake_minimum_required(VERSION 3.25)

file(READ "${DATA}" json)
get_filename_component(source "${DATA}" NAME)

# What is read as C++ must be C++: a name is an identifier, a coordinate a number.
function(require value pattern what)
  if(NOT value MATCHES "${pattern}")
    message(FATAL_ERROR "${source}: ${what} \"${value}\" is not valid here")
  endif()
endfunction()

# The member of `object` under `key`, or `fallback` where the object has none.
function(optional out object key fallback)
  string(JSON value ERROR_VARIABLE missing GET "${object}" ${key})
  if(missing)
    set(value "${fallback}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

string(JSON group GET "${json}" group)
string(JSON about GET "${json}" about)
string(REPLACE "\n" " " about "${about}") # a comment line
string(JSON count LENGTH "${json}" controls)
require("${group}" "^[A-Z][A-Za-z0-9]*$" "group")
if(count EQUAL 0)
  message(FATAL_ERROR "${source}: a group holds at least one control")
endif()

set(identifier "^[A-Za-z_][A-Za-z0-9_]*$")
set(number "^-?[0-9]+(\\.[0-9]+)?$")
set(includes "")
set(members "")
set(looks "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON control GET "${json}" controls ${i})
  string(JSON name GET "${control}" name)
  string(JSON x GET "${control}" x)
  string(JSON y GET "${control}" y)
  optional(class "${control}" class Control)
  optional(text "${control}" text "")
  optional(note "${control}" note "")
  require("${name}" "${identifier}" "name")
  require("${class}" "${identifier}" "class")
  require("${x}" "${number}" "x of ${name}")
  require("${y}" "${number}" "y of ${name}")

  # Each class of control has its header named after it.
  string(TOLOWER "${class}" header)
  list(APPEND includes "#include \"controls/${header}.h\"")

  if(note)
    string(REPLACE "\n" " " note "${note}")
    string(APPEND members "    // ${note}\n")
  endif()
  string(APPEND members "    Q_PROPERTY(${class}* ${name} MEMBER ${name})\n")
  string(APPEND members "    ${class}* ${name} = nullptr;\n")

  if(text STREQUAL "")
    string(APPEND looks "            { ${name}, ${x}, ${y} },\n")
  else()
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(APPEND looks "            { ${name}, ${x}, ${y}, QStringLiteral(\"${text}\") },\n")
  endif()
endforeach()
list(APPEND includes "#include \"controls/controlfactory.h\"" "#include \"controls/controlgroup.h\"")
list(SORT includes)
list(REMOVE_DUPLICATES includes)
list(JOIN includes "\n" includes)

file(WRITE "${OUT}" "\
// Written by the build from ${source} (src/controls); edit that file, not this one.
#pragma once

${includes}

// ${about}
// The properties are writable only so that ControlFactory::makeControls can fill them from
// the gadget's meta-object; the view never writes them.
struct ${group}
{
    Q_GADGET

public:
${members}
    ${group}() = default;
    explicit ${group}(const ControlFactory& make)
    {
        make.makeControls(*this);
        setLooks({
${looks}        });
    }

    // As the screen opens; written by hand in the group's .cpp.
    void onEntry();
};
")
