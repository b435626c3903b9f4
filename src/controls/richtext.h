#pragma once

#include "controls/control.h"

#include <QUrl>
#include <QVariantList>
#include <functional>

// Read-only rich text whose `text` holds HTML with links. The view reports a
// followed link through openLink(); the screen decides where it goes.
class RichText : public Control
{
    Q_OBJECT
    Q_PROPERTY(QString plainText READ plainText NOTIFY textChanged)
    Q_PROPERTY(QVariantList links READ links NOTIFY textChanged)

public:
    using LinkHandler = std::function<void(const QUrl&)>;

    RichText(const QString& name, const Handlers& handlers, QObject* parent);

    // The text without its markup, as a screen reader reads it.
    [[nodiscard]] QString plainText() const;
    // The links in reading order, each a map of "url" and "text", so that a screen
    // reader can offer them one by one.
    [[nodiscard]] QVariantList links() const;

    void setLinkHandler(LinkHandler handler);
    Q_INVOKABLE void openLink(const QString& url);

private:
    LinkHandler m_linkHandler;
};
