#pragma once

#include "account/formscreen.h"
#include "account/loginscreen.h"
#include "account/signupscreen.h"
#include "app/homescreen.h"
#include "app/mainscreen.h"
#include "app/shell.h"
#include "controls/appstate.h"
#include "controls/control.h"
#include "controls/imageholder.h"
#include "controls/maincontrols.h"
#include "controls/richtext.h"
#include "controls/screen.h"
#include "controls/textformat.h"
#include "controls/textinput.h"
#include "controls/videosurface.h"
#include "platform/cameraapp.h"
#include "platform/desktopcameraapp.h"
#include "platform/filechooser.h"
#include "platform/sharesheet.h"

#include <QtQml/qqml.h>

// The core's classes as the view's types (module Pelumo.Core), under their C++ names, so
// the view binds to typed properties and qmllint checks every name it reads. The core
// makes every object the view sees, so none can be made in QML. The classes live in
// libraries that know nothing of QML; the view's own module names them here.

struct ControlType
{
    // Q_GADGET makes moc read the struct; without it the macros below would register nothing.
    // QML_FOREIGN turns the registration from this struct to the class it names. QML_UNCREATABLE
    // still lets the view use the type for properties and enums, and its text is the reason given
    // when QML tries to make one.
    Q_GADGET
    QML_FOREIGN(Control)
    QML_NAMED_ELEMENT(Control)
    QML_UNCREATABLE("made by the core")
};

struct TextInputType
{
    Q_GADGET
    QML_FOREIGN(TextInput)
    QML_NAMED_ELEMENT(TextInput)
    QML_UNCREATABLE("made by the core")
};

struct ImageHolderType
{
    Q_GADGET
    QML_FOREIGN(ImageHolder)
    QML_NAMED_ELEMENT(ImageHolder)
    QML_UNCREATABLE("made by the core")
};

struct RichTextType
{
    Q_GADGET
    QML_FOREIGN(RichText)
    QML_NAMED_ELEMENT(RichText)
    QML_UNCREATABLE("made by the core")
};

struct VideoSurfaceType
{
    Q_GADGET
    QML_FOREIGN(VideoSurface)
    QML_NAMED_ELEMENT(VideoSurface)
    QML_UNCREATABLE("made by the core")
};

struct AppStateType
{
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_UNCREATABLE("made by the core")
};

struct MainControlsType
{
    Q_GADGET
    QML_FOREIGN(MainControls)
    QML_NAMED_ELEMENT(MainControls)
    QML_UNCREATABLE("made by the core")
};

// A value type, as are the structs from here to DebugControlsType. QML wants such names to start
// with a small letter, so MenuControls is menuControls in the view. QML handles a value type by
// copy and not by reference, so it has no identity or signals of its own.
struct MenuControlsType
{
    Q_GADGET
    QML_FOREIGN(MenuControls)
    QML_VALUE_TYPE(menuControls)
    QML_UNCREATABLE("made by the core")
};

struct RecordControlsType
{
    Q_GADGET
    QML_FOREIGN(RecordControls)
    QML_VALUE_TYPE(recordControls)
    QML_UNCREATABLE("made by the core")
};

struct PreviewControlsType
{
    Q_GADGET
    QML_FOREIGN(PreviewControls)
    QML_VALUE_TYPE(previewControls)
    QML_UNCREATABLE("made by the core")
};

struct SwitchControlsType
{
    Q_GADGET
    QML_FOREIGN(SwitchControls)
    QML_VALUE_TYPE(switchControls)
    QML_UNCREATABLE("made by the core")
};

struct BusyControlsType
{
    Q_GADGET
    QML_FOREIGN(BusyControls)
    QML_VALUE_TYPE(busyControls)
    QML_UNCREATABLE("made by the core")
};

struct PopupControlsType
{
    Q_GADGET
    QML_FOREIGN(PopupControls)
    QML_VALUE_TYPE(popupControls)
    QML_UNCREATABLE("made by the core")
};

struct PrefsControlsType
{
    Q_GADGET
    QML_FOREIGN(PrefsControls)
    QML_VALUE_TYPE(prefsControls)
    QML_UNCREATABLE("made by the core")
};

struct DebugControlsType
{
    Q_GADGET
    QML_FOREIGN(DebugControls)
    QML_VALUE_TYPE(debugControls)
    QML_UNCREATABLE("made by the core")
};

// Object types again, down to DesktopShareSheetType: named with a capital and passed to the view
// as pointers.
struct ScreenType
{
    Q_GADGET
    QML_FOREIGN(Screen)
    QML_NAMED_ELEMENT(Screen)
    QML_UNCREATABLE("made by the core")
};

struct FormScreenType
{
    Q_GADGET
    QML_FOREIGN(FormScreen)
    QML_NAMED_ELEMENT(FormScreen)
    QML_UNCREATABLE("made by the core")
};

struct HomeScreenType
{
    Q_GADGET
    QML_FOREIGN(HomeScreen)
    QML_NAMED_ELEMENT(HomeScreen)
    QML_UNCREATABLE("made by the core")
};

struct LoginScreenType
{
    Q_GADGET
    QML_FOREIGN(LoginScreen)
    QML_NAMED_ELEMENT(LoginScreen)
    QML_UNCREATABLE("made by the core")
};

struct SignupScreenType
{
    Q_GADGET
    QML_FOREIGN(SignupScreen)
    QML_NAMED_ELEMENT(SignupScreen)
    QML_UNCREATABLE("made by the core")
};

struct MainScreenType
{
    Q_GADGET
    QML_FOREIGN(MainScreen)
    QML_NAMED_ELEMENT(MainScreen)
    QML_UNCREATABLE("made by the core")
};

struct ShellType
{
    Q_GADGET
    QML_FOREIGN(Shell)
    QML_NAMED_ELEMENT(Shell)
    QML_UNCREATABLE("made by the core")
};

struct CameraAppType
{
    Q_GADGET
    QML_FOREIGN(CameraApp)
    QML_NAMED_ELEMENT(CameraApp)
    QML_UNCREATABLE("made by the core")
};

struct DesktopCameraAppType
{
    Q_GADGET
    QML_FOREIGN(DesktopCameraApp)
    QML_NAMED_ELEMENT(DesktopCameraApp)
    QML_UNCREATABLE("made by the core")
};

struct FileChooserType
{
    Q_GADGET
    QML_FOREIGN(FileChooser)
    QML_NAMED_ELEMENT(FileChooser)
    QML_UNCREATABLE("made by the core")
};

struct DesktopFileChooserType
{
    Q_GADGET
    QML_FOREIGN(DesktopFileChooser)
    QML_NAMED_ELEMENT(DesktopFileChooser)
    QML_UNCREATABLE("made by the core")
};

// Only the desktop's sheet is named: its base ShareSheet is a plain class, not a QObject, so it
// has no properties to offer the view.
struct DesktopShareSheetType
{
    Q_GADGET
    QML_FOREIGN(DesktopShareSheet)
    QML_NAMED_ELEMENT(DesktopShareSheet)
    QML_UNCREATABLE("made by the core")
};

// The one value type outside the control groups, hence the small first letter in its QML name.
struct TextFormatType
{
    Q_GADGET
    QML_FOREIGN(TextFormat)
    QML_VALUE_TYPE(textFormat)
    QML_UNCREATABLE("made by the core")
};
