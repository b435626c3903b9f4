#pragma once

#include <QList>

class Control;

// The popup of a form screen: a background over the form, a spinner with its busy
// text, the screen's messages and its OK button. While the background is up it
// covers the form's action button, which then takes no taps.
class FormPopup
{
public:
    FormPopup(Control* background, Control* spinner, Control* busyText, QList<Control*> messages,
        Control* ok, Control* action);

    // The form state: everything hidden, OK hidden and disabled.
    void reset();
    // One message over the form; messages shown earlier stay until OK.
    void showMessage(Control* message);
    void showBusy();
    // OK: hides and disables itself, hides the background and every message.
    void close();

private:
    void cover(bool covered);

    Control* m_background;
    Control* m_spinner;
    Control* m_busyText;
    QList<Control*> m_messages;
    Control* m_ok;
    Control* m_action;
};
