/*
 * Switches a form between its open state and a popup lying over it. Showing and closing both go
 * through cover(), which keeps the background's visibility and the action button's enabled state
 * opposite.
 */
#include "account/formpopup.h"

#include "controls/control.h"

FormPopup::FormPopup(Control* background, Control* spinner, Control* busyText,
    QList<Control*> messages, Control* ok, Control* action)
    : m_background(background)
    , m_spinner(spinner)
    , m_busyText(busyText)
    , m_messages(std::move(messages))
    , m_ok(ok)
    , m_action(action)
{ }

void FormPopup::reset()
{
    close();
    m_spinner->hide();
    m_busyText->hide();
}

void FormPopup::showMessage(Control* message)
{
    cover(true);
    m_spinner->hide();
    m_busyText->hide();
    message->show();
    m_ok->show();
    m_ok->setEnabled(true);
}

// Leaves OK and the messages untouched, so it expects a closed popup, where both are hidden.
void FormPopup::showBusy()
{
    cover(true);
    m_spinner->show();
    m_busyText->show();
}

void FormPopup::close()
{
    m_ok->hide();
    m_ok->setEnabled(false);
    for (auto* message : m_messages)
        message->hide();
    cover(false);
}

void FormPopup::cover(bool covered)
{
    m_background->setShown(covered);
    m_action->setEnabled(!covered);
}
