#pragma once

// Keeps a masked field's text off the accessibility bus. Qt 6.4's own interface for a
// TextInput in password mode hands its text to any client that asks; this one reports
// the field's Accessible name and description, the password role and its states, and
// no text. Install it once the QML engine has loaded the view: factories installed
// later are asked first, so it must come after Qt Quick's own.
void installMaskedFieldAccessible();
