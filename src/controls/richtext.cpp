#include "controls/richtext.h"

#include <QTextDocumentFragment>

RichText::RichText(const QString& name, const Handlers& handlers, QObject* parent)
    : Control(name, handlers, parent)
{ }

QString RichText::plainText() const
{
    return QTextDocumentFragment::fromHtml(text()).toPlainText();
}

void RichText::setLinkHandler(LinkHandler handler)
{
    m_linkHandler = std::move(handler);
}

void RichText::openLink(const QString& url)
{
    if (shown() && m_linkHandler)
        m_linkHandler(QUrl(url));
}
