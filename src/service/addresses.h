#pragma once

#include <QString>

// Where the app finds its service: build settings compiled in, overridable by tests.
struct Addresses
{
    QString serviceBaseUrl; // scheme and host, no trailing slash
    QString mediaServerHost; // host name only
    int mediaPort = 81; // the media server's and the upload host's HTTP port
    QString webSiteBaseUrl; // scheme and host, no trailing slash
    int requestTimeoutMs = 30000;
    QString uploadBaseUrl; // scheme, host and port of the upload host, no trailing slash

    // "http://" + media host + ":" + media port, for thumbnails and clips
    [[nodiscard]] QString mediaBaseUrl() const;

    [[nodiscard]] static Addresses fromBuild();
};
