#pragma once

#include <QUrl>

// Opens links in the system browser.
class Browser
{
public:
    virtual ~Browser() = default;
    virtual void open(const QUrl& url) = 0;
};

// The desktop's browser; only http, https and mailto links are handed over.
class DesktopBrowser : public Browser
{
public:
    void open(const QUrl& url) override;
};

// Whether a link is of a kind the app hands to a browser.
[[nodiscard]] bool isOpenableLink(const QUrl& url);
