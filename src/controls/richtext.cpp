/*
 * Reads a control's text as HTML, giving its plain words or its links, and passes opened links to
 * one handler.
 */
#include "controls/richtext.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

RichText::RichText(const QString& name, const Handlers& handlers, QObject* parent)
    : Control(name, handlers, parent)
{ }

QString RichText::plainText() const
{
    return QTextDocumentFragment::fromHtml(text()).toPlainText();
}

QVariantList RichText::links() const
{
    QTextDocument document;
    document.setHtml(text());
    QVariantList found;
    QString url;
    QString words;
    // Ends the link being gathered, if there is one, and starts afresh.
    const auto flush = [&] {
        if (!url.isEmpty())
            found.append(
                QVariantMap { { QStringLiteral("url"), url }, { QStringLiteral("text"), words } });
        url.clear();
        words.clear();
    };
    for (auto block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const auto fragment = it.fragment();
            const auto href = fragment.charFormat().anchorHref();
            // A link's words may come in several fragments (underlined, bold, ...).
            if (href != url)
                flush();
            url = href;
            if (!href.isEmpty())
                words += fragment.text();
        }
        // A link ends with its block, so one running over two paragraphs gives two entries with
        // the same url.
        flush();
    }
    return found;
}

void RichText::setLinkHandler(LinkHandler handler)
{
    m_linkHandler = std::move(handler);
}

void RichText::openLink(const QString& url)
{
    // Does nothing while the control is hidden or before a handler is set; the enabled state is
    // not consulted.
    if (shown() && m_linkHandler)
        m_linkHandler(QUrl(url));
}
