/*
 * Builds media addresses and ends the app when a shutdown is pending.
 */
#include "library/librarycontext.h"

#include "controls/appstate.h"
#include "controls/navigator.h"
#include "library/logging.h"
#include "service/serviceclient.h"

QUrl LibraryContext::mediaFile(
    const QString& folder, const QString& name, const QString& suffix) const
{
    // The encoding also covers "/" and "?", so a name such as a/b becomes a%2Fb and stays one path
    // segment.
    return QUrl(service.addresses().mediaBaseUrl() + folder
            + QString::fromLatin1(QUrl::toPercentEncoding(name)) + suffix,
        QUrl::StrictMode);
}

bool LibraryContext::shutdownPending() const
{
    if (app.shutdownApp() == 0)
        return false;
    navigator.endApp();
    return true;
}
