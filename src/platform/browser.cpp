/*
 * Passes a link to the desktop only if its scheme is on a short list; a refusal or a failed
 * handover is logged, and the caller is not told.
 */
#include "platform/browser.h"

#include "platform/logging.h"

#include <QDesktopServices>

bool isOpenableLink(const QUrl& url)
{
    const auto scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

void DesktopBrowser::open(const QUrl& url)
{
    if (!isOpenableLink(url)) {
        qCWarning(lcBrowser) << "refused to open" << url.scheme() << "link";
        return;
    }
    if (!QDesktopServices::openUrl(url))
        qCWarning(lcBrowser) << "no browser took the link";
}
