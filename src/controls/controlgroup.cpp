/*
 * Gives controls their starting look; an empty text clears the old one.
 */
#include "controls/controlgroup.h"

void setLooks(std::initializer_list<ControlLook> looks)
{
    for (const auto& look : looks) {
        look.control->moveTo(look.x, look.y);
        look.control->setText(look.text);
    }
}
