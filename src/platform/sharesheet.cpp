/*
 * Keeps the state of an in-app share sheet and carries out the choice made on it. share() stores
 * the texts and shows the sheet; each choice passes the link on and ends in close(), which hides
 * the sheet but keeps the texts.
 */
#include "platform/sharesheet.h"

#include "platform/browser.h"
#include "platform/logging.h"

#include <QClipboard>
#include <QGuiApplication>

QUrl mailtoUrl(const QString& subject, const QString& body)
{
    // Encoding escapes & and =, so a link containing x=1&y=2 goes in as x%3D1%26y%3D2 and stays
    // inside the body value.
    return QUrl::fromEncoded("mailto:?subject=" + QUrl::toPercentEncoding(subject)
            + "&body=" + QUrl::toPercentEncoding(body),
        QUrl::StrictMode);
}

DesktopShareSheet::DesktopShareSheet(Browser& browser, QObject* parent)
    : QObject(parent)
    , m_browser(browser)
{ }

void DesktopShareSheet::share(const QString& subject, const QString& text, const QString& title)
{
    m_subject = subject;
    m_link = text;
    m_title = title;
    m_shown = true;
    emit changed();
}

void DesktopShareSheet::copyLink()
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_link);
    else
        qCWarning(lcShare) << "no clipboard to copy the link to";
    close();
}

void DesktopShareSheet::sendByMail()
{
    m_browser.open(mailtoUrl(m_subject, m_link));
    close();
}

void DesktopShareSheet::openLink()
{
    m_browser.open(QUrl(m_link, QUrl::StrictMode));
    close();
}

void DesktopShareSheet::close()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}
