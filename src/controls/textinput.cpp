/*
 * Keeps a text field's focus state and works out how much to cut when its text exceeds the byte
 * cap.
 */
#include "controls/textinput.h"

TextInput::TextInput(const QString& name, const Handlers& handlers, QObject* parent, bool masked)
    : Control(name, handlers, parent)
    , m_masked(masked)
{ }

int TextInput::excess(const QString& text, int cursor) const
{
    if (m_maxBytes <= 0)
        return 0;
    qsizetype bytes = text.toUtf8().size();
    int cut = 0;
    // With a cap of 5, "abc" plus a four-byte emoji is 7 bytes; from cursor 5 both surrogates go,
    // leaving 3 bytes, and the result is 2. Text after the cursor is not cut, so the rest may
    // still exceed the cap.
    while (bytes > m_maxBytes && cursor - cut > 0) {
        const int end = cursor - cut;
        const int units
            = end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate()
            ? 2
            : 1;
        bytes -= QStringView(text).sliced(end - units, units).toUtf8().size();
        cut += units;
    }
    return cut;
}

void TextInput::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    emit focusedChanged();
}
