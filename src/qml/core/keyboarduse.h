#pragma once

#include <QObject>
#include <QtQml/qqml.h>

// Whether the user is working the window with the keyboard: a key press says so, a press
// of the pointer says not. The view draws its focus ring only while it holds, as a
// browser's focus-visible does: never after a tap, nor when a popup takes the focus.
class KeyboardUse : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit KeyboardUse(QObject* parent = nullptr);

    [[nodiscard]] bool active() const { return m_active; }

signals:
    void activeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setActive(bool active);

    bool m_active = false;
};
