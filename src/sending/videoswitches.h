#pragma once

#include "controls/mainstate.h"

#include <QNetworkRequest>
#include <QObject>
#include <QString>

class AppState;
class Control;
class Handlers;
class MainControls;
class ServiceClient;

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
    // One switch: its two forms with their handlers, its value, and one reusable
    // request re-addressed for every press.
    struct Switch
    {
        Control* off;
        QString offHandler;
        Control* on;
        QString onHandler;
        int MainState::*value;
        QString path;
        QString key;
        QNetworkRequest request;
    };

    // Shows the form of `value`, keeps it, and tells the service.
    void set(Switch& which, int value);

    MainState& m_s;
    const AppState& m_app;
    const ServiceClient& m_service;
    Switch m_sendNotice;
    Switch m_makePublic;
};
