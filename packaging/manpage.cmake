# cmake -DHEAD=page.head -DHELP=help.txt -DOUT=page -P manpage.cmake
# Appends the program's --help text to the head of its man page, shown as it stands.
file(READ ${HEAD} head)
file(READ ${HELP} help)
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
# A line that starts with a dot or an apostrophe would be read as a request.
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE ${OUT} "${head}.nf\n${help}.fi\n")
