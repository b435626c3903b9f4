#pragma once

#include <QObject>
#include <QString>
#include <initializer_list>

class Handlers;

// One element of a screen: shown or hidden, enabled, with a text, a position, an
// opacity and a scale, and at most one tap handler named in the screen's table.
// The view binds to these properties and forwards taps and hover; it decides nothing.
class Control : public QObject
{
    Q_OBJECT
    // The state is the core's: the view reads it and reports input through the
    // invokables below, never by writing a property.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(qreal x READ x NOTIFY positionChanged)
    Q_PROPERTY(qreal y READ y NOTIFY positionChanged)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY opacityChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(QString handlerName READ handlerName NOTIFY wiringChanged)
    Q_PROPERTY(bool wired READ wired NOTIFY wiringChanged)
    Q_PROPERTY(bool silenced READ silenced NOTIFY wiringChanged)
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY highlightedChanged)

public:
    Control(const QString& name, const Handlers& handlers, QObject* parent);

    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);
    void show() { setShown(true); }
    void hide() { setShown(false); }

    [[nodiscard]] bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);

    [[nodiscard]] qreal x() const { return m_x; }
    [[nodiscard]] qreal y() const { return m_y; }
    void setX(qreal x);
    void setY(qreal y);
    void moveTo(qreal x, qreal y);

    [[nodiscard]] qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    [[nodiscard]] qreal scale() const { return m_scale; }
    void setScale(qreal scale);

    // Wiring: one handler at a time; wiring the handler already attached changes nothing.
    void wire(const QString& handler);
    // Removes the handler only if it is the one attached.
    void unwire(const QString& handler);
    void unwire();
    [[nodiscard]] QString handlerName() const { return m_handler; }
    [[nodiscard]] bool wired() const { return !m_handler.isEmpty(); }
    // Unwires the control and has it take taps that do nothing, rather than let them
    // through to what lies under it, until it is wired again: the control no longer
    // reacts to taps.
    void silence();
    [[nodiscard]] bool silenced() const { return m_silenced; }
    // The over/out highlight follows the pointer only while a tap handler is wired.
    [[nodiscard]] bool highlighted() const { return m_highlighted; }

    // Input from the view. A hidden, disabled or unwired control ignores taps.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void pointerEnter();
    Q_INVOKABLE void pointerLeave();

signals:
    void shownChanged();
    void enabledChanged();
    void textChanged();
    void positionChanged();
    void opacityChanged();
    void scaleChanged();
    void wiringChanged();
    void highlightedChanged();

private:
    void setHighlighted(bool highlighted);

    const Handlers& m_handlers;
    bool m_shown = true;
    bool m_enabled = true;
    QString m_text;
    qreal m_x = 0;
    qreal m_y = 0;
    qreal m_opacity = 1;
    qreal m_scale = 1;
    QString m_handler;
    bool m_silenced = false;
    bool m_highlighted = false;
};

// Shows or hides and wires or unwires in one step.
void showWired(Control* control, const QString& handler);
void hideUnwired(Control* control);
void hideUnwired(std::initializer_list<Control*> controls);
void showAll(std::initializer_list<Control*> controls);
void hideAll(std::initializer_list<Control*> controls);
