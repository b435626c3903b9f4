#pragma once

// The screens of the app. Exactly one is shown at a time.
enum class ScreenId { Home, Login, Signup, Main };

// What a screen may ask of the one object that owns all screens.
class Navigator
{
public:
    virtual ~Navigator() = default;
    // Leaves the current screen and enters `screen`, running its set-up.
    virtual void goTo(ScreenId screen) = 0;
    // Ends the app.
    virtual void endApp() = 0;
};
