#pragma once

#include "controls/control.h"

// A single-line text input. The view reports what the user types through typed() and
// follows `focused`; `masked` hides the characters (passwords).
class TextInput : public Control
{
    Q_OBJECT
    Q_PROPERTY(bool masked READ masked CONSTANT)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)

public:
    TextInput(const QString& name, const Handlers& handlers, QObject* parent, bool masked = false);

    // The field's whole text after the user changed it.
    Q_INVOKABLE void typed(const QString& text) { setText(text); }

    [[nodiscard]] bool masked() const { return m_masked; }
    [[nodiscard]] bool focused() const { return m_focused; }
    void setFocused(bool focused);

signals:
    void focusedChanged();

private:
    const bool m_masked;
    bool m_focused = false;
};
