#pragma once

#include "controls/control.h"

// A single-line text input. The view reports what the user types through typed() and
// follows `focused`; `masked` hides the characters (passwords). `maxBytes` caps the text
// in UTF-8 bytes, as the service counts it.
class TextInput : public Control
{
    Q_OBJECT
    Q_PROPERTY(bool masked READ masked CONSTANT)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(int maxBytes READ maxBytes CONSTANT)

public:
    TextInput(const QString& name, const Handlers& handlers, QObject* parent, bool masked = false);

    // The field's whole text after the user changed it.
    Q_INVOKABLE void typed(const QString& text) { setText(text); }

    // How many UTF-16 units just before `cursor` must go for `text` to fit in maxBytes;
    // a character is never split.
    Q_INVOKABLE [[nodiscard]] int excess(const QString& text, int cursor) const;

    [[nodiscard]] bool masked() const { return m_masked; }
    [[nodiscard]] int maxBytes() const { return m_maxBytes; }
    void setMaxBytes(int bytes) { m_maxBytes = bytes; }
    [[nodiscard]] bool focused() const { return m_focused; }
    void setFocused(bool focused);

signals:
    void focusedChanged();

private:
    const bool m_masked;
    bool m_focused = false;
    int m_maxBytes = 0; // 0: no cap
};
