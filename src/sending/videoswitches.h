#pragma once

#include <QNetworkRequest>
#include <QObject>
#include <QString>

class AppState;
class Control;
class Handlers;
class MainControls;
class ServiceClient;
struct MainState;

// The delivery-notice and public switches: each press flips its switch and at once
// tells the service the new value for the video on screen. The answers are not read.
class VideoSwitches : public QObject
{
    Q_OBJECT

public:
    VideoSwitches(MainControls& controls, MainState& state, const AppState& app,
        const ServiceClient& service, Handlers& handlers, QObject* parent = nullptr);

    void doCheckbox0Button();
    void doCheckbox1Button();
    void doCheckboxPublic0Button();
    void doCheckboxPublic1Button();

private:
    // One reusable request per switch, re-addressed for every press.
    struct Switch
    {
        QString path;
        QString key;
        QNetworkRequest request;
    };

    void flip(Control* from, Control* to, const QString& toHandler);
    void tell(Switch& which, int value);

    MainControls& m_c;
    MainState& m_s;
    const AppState& m_app;
    const ServiceClient& m_service;
    Switch m_sendNotice;
    Switch m_makePublic;
};
