#include "platform/browser.h"

#include <QDesktopServices>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBrowser, "pelumo.platform.browser")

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
