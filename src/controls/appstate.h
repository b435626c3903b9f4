/*
 * Keeps a handful of values behind getters and setters and announces a change of one through a
 * single shared signal. The properties have no WRITE part, so QML can read them but only C++ code
 * can set them.
 */
#pragma once

#include "controls/textformat.h"

#include <QObject>
#include <QString>

// The app-wide values that outlive a screen, read and written by the screens under
// these names.
class AppState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString thisSenderUID READ thisSenderUID NOTIFY changed)
    Q_PROPERTY(QString thisSenderName READ thisSenderName NOTIFY changed)
    Q_PROPERTY(int shutdownApp READ shutdownApp NOTIFY changed)
    Q_PROPERTY(int sharePressed READ sharePressed NOTIFY changed)
    Q_PROPERTY(TextFormat loginBtnOKFormat READ loginBtnOKFormat NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] QString thisSenderUID() const { return m_thisSenderUID; }
    void setThisSenderUID(const QString& uid);
    [[nodiscard]] QString thisSenderName() const { return m_thisSenderName; }
    void setThisSenderName(const QString& name);
    [[nodiscard]] int shutdownApp() const { return m_shutdownApp; }
    void setShutdownApp(int pending);
    [[nodiscard]] int sharePressed() const { return m_sharePressed; }
    void setSharePressed(int pressed);
    // Returns a copy; an altered format takes effect only when it is passed back to the setter.
    [[nodiscard]] TextFormat loginBtnOKFormat() const { return m_loginBtnOKFormat; }
    void setLoginBtnOKFormat(const TextFormat& format);

signals:
    // Names no value, so listeners must read again what they need. QML bindings to the other
    // properties are evaluated again too.
    void changed();

private:
    QString m_thisSenderUID;
    QString m_thisSenderName;
    // Setting 0 on a fresh state equals this value and signals nothing.
    int m_shutdownApp = 0;
    int m_sharePressed = 0;
    TextFormat m_loginBtnOKFormat;
};
