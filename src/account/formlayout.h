#pragma once

#include <QList>

class Control;

// Where the form screens place their controls in the 480 × 800 design.
namespace FormLayout {

inline constexpr int BackX = 16;
inline constexpr int BackY = 16;
inline constexpr int FieldX = 40; // labels, inputs and the rich text
inline constexpr int ActionX = 90; // the Log in / Sign up button

// The popup: background over the whole form, spinner, busy text, OK and messages.
void placePopup(Control* background, Control* spinner, Control* busyText, Control* ok,
    const QList<Control*>& messages);

} // namespace FormLayout
