#include "account/formlayout.h"

#include "controls/control.h"

void FormLayout::placePopup(Control* background, Control* spinner, Control* busyText, Control* ok,
    const QList<Control*>& messages)
{
    background->moveTo(0, 0);
    spinner->moveTo(200, 290);
    busyText->moveTo(40, 390);
    ok->moveTo(140, 430);
    for (auto* message : messages)
        message->moveTo(40, 340);
}
