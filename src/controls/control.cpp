/*
 * Holds the state of one screen element and announces its changes to the view. Each setter returns
 * early on an equal value, so a signal means a real change. Taps go the other way: tap() looks up
 * the wired name in the shared Handlers table and runs what it finds. The functions at the end
 * pair visibility with wiring.
 */
#include "controls/control.h"

#include "controls/handlers.h"
#include "controls/logging.h"

Control::Control(const QString& name, const Handlers& handlers, QObject* parent)
    : QObject(parent)
    , m_handlers(handlers)
{
    setObjectName(name);
}

void Control::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    // A hidden control must not come back highlighted if the pointer has left it meanwhile.
    if (!shown)
        setHighlighted(false);
    emit shownChanged();
}

void Control::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void Control::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void Control::setX(qreal x)
{
    moveTo(x, m_y);
}

void Control::setY(qreal y)
{
    moveTo(m_x, y);
}

void Control::moveTo(qreal x, qreal y)
{
    // Both coordinates change before the one signal, so a listener never sees a half-finished
    // move.
    if (m_x == x && m_y == y)
        return;
    m_x = x;
    m_y = y;
    emit positionChanged();
}

void Control::setOpacity(qreal opacity)
{
    if (m_opacity == opacity)
        return;
    m_opacity = opacity;
    emit opacityChanged();
}

void Control::setScale(qreal scale)
{
    if (m_scale == scale)
        return;
    m_scale = scale;
    emit scaleChanged();
}

void Control::wire(const QString& handler)
{
    if (m_handler == handler)
        return;
    // An unknown name is only logged; it is still attached, and the control counts as wired.
    if (!m_handlers.contains(handler))
        qCWarning(lcControls) << objectName() << "wired to unknown handler" << handler;
    m_handler = handler;
    m_silenced = false;
    emit wiringChanged();
}

void Control::unwire(const QString& handler)
{
    if (m_handler == handler)
        unwire();
}

void Control::unwire()
{
    if (m_handler.isEmpty())
        return;
    m_handler.clear();
    setHighlighted(false);
    emit wiringChanged();
}

void Control::silence()
{
    if (m_silenced)
        return;
    // Set before unwire(), so the single wiringChanged covers both changes. A control without a
    // handler needs its own signal, because unwire() would return without one.
    m_silenced = true;
    if (wired())
        unwire();
    else
        emit wiringChanged();
}

void Control::tap()
{
    if (!m_shown || !m_enabled || m_handler.isEmpty())
        return;
    // The handler is a copy: it may end the screen that owns this control.
    const auto handler = m_handlers.find(m_handler);
    // Nothing may touch this object after the call, since the handler may have destroyed it.
    if (handler)
        handler();
}

void Control::pointerEnter()
{
    if (wired() && m_shown)
        setHighlighted(true);
}

void Control::pointerLeave()
{
    setHighlighted(false);
}

void Control::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    emit highlightedChanged();
}

void showWired(Control* control, const QString& handler)
{
    control->show();
    control->wire(handler);
}

void hideUnwired(Control* control)
{
    // Hiding alone keeps the handler, and a later show() would make the control react to taps
    // again.
    control->hide();
    control->unwire();
}

void hideUnwired(std::initializer_list<Control*> controls)
{
    for (auto* control : controls)
        hideUnwired(control);
}

void showAll(std::initializer_list<Control*> controls)
{
    for (auto* control : controls)
        control->show();
}

void hideAll(std::initializer_list<Control*> controls)
{
    for (auto* control : controls)
        control->hide();
}
