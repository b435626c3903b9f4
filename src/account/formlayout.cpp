#include "account/formlayout.h"

#include "controls/control.h"

void FormLayout::placePopup(Control* background, Control* spinner, Control* busyText, Control* ok,
    const QList<Control*>& messages)
{
    // The view's panel spans y 160 to 410: over the fields, clear of the e-mail field's
    // edges, with OK above Log in and Sign up, so a quick second tap cannot submit.
    background->moveTo(0, 0);
    spinner->moveTo(200, 190);
    busyText->moveTo(40, 290);
    ok->moveTo(140, 300);
    for (auto* message : messages)
        message->moveTo(20, 220);
}
