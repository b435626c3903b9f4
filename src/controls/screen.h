#pragma once

#include "controls/control.h"
#include "controls/handlers.h"

#include <QObject>

// Base of the four screens. A screen owns its controls and its handler table; the
// shell constructs it on entry, runs enter() and destroys it when it is left. Every
// asynchronous call a screen starts passes the screen (or a feature it owns) as the
// Qt context object, so answers that arrive after it was left are dropped.
class Screen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screenName READ screenName CONSTANT)

public:
    explicit Screen(const QString& name, QObject* parent = nullptr);

    [[nodiscard]] QString screenName() const { return objectName(); }
    [[nodiscard]] Handlers& handlers() { return m_handlers; }
    [[nodiscard]] Control* control(const QString& name) const;

    // The screen's set-up, run on every entry.
    virtual void enter() = 0;

protected:
    template <typename T = Control, typename... Args> T* make(const QString& name, Args&&... args)
    {
        return new T(name, m_handlers, this, std::forward<Args>(args)...);
    }

    Handlers m_handlers;
};
