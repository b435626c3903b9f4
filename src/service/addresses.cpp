/*
 * Fills the addresses from build macros and joins host and port into the media base URL.
 */
#include "service/addresses.h"

QString Addresses::mediaBaseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(mediaServerHost).arg(mediaPort);
}

Addresses Addresses::fromBuild()
{
    // Values go by position, so their order must match the struct's fields.
    return { QStringLiteral(PELUMO_SERVICE_BASE_URL), QStringLiteral(PELUMO_MEDIA_SERVER_HOST),
        PELUMO_MEDIA_PORT, QStringLiteral(PELUMO_WEB_SITE_BASE_URL), PELUMO_REQUEST_TIMEOUT_MS,
        QStringLiteral(PELUMO_UPLOAD_BASE_URL) };
}
