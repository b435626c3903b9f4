/*
 * Fixes masking at construction and signals focus only when it really changes.
 */
#include "controls/textinput.h"

TextInput::TextInput(const QString& name, const Handlers& handlers, QObject* parent, bool masked)
    : Control(name, handlers, parent)
    , m_masked(masked)
{ }

void TextInput::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    emit focusedChanged();
}
