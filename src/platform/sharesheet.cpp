/*
 * Keeps the link being shared and carries out the choice made on the sheet. share() stores the
 * three texts and raises the sheet; the three choices act on what it stored and end in close().
 * Two signals split the state: changed() speaks for the sheet, noticeChanged() for the notice,
 * which stays up after the sheet until its timer runs out.
 */
#include "platform/sharesheet.h"

#include "platform/browser.h"
#include "platform/logging.h"

#include <QClipboard>
#include <QGuiApplication>
#include <chrono>

using namespace std::chrono_literals;

QUrl mailtoUrl(const QString& subject, const QString& body)
{
    // Encoding each value keeps its own & from ending it: the subject "A & B" becomes
    // "A%20%26%20B".
    return QUrl::fromEncoded("mailto:?subject=" + QUrl::toPercentEncoding(subject)
            + "&body=" + QUrl::toPercentEncoding(body),
        QUrl::StrictMode);
}

DesktopShareSheet::DesktopShareSheet(Browser& browser, QObject* parent)
    : QObject(parent)
    , m_browser(browser)
{
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(2500ms);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] { setNotice({}); });
}

void DesktopShareSheet::share(const QString& subject, const QString& text, const QString& title)
{
    m_subject = subject;
    m_link = text;
    m_title = title;
    m_shown = true;
    setNotice({});
    emit changed();
}

void DesktopShareSheet::copyLink()
{
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(m_link);
        setNotice(tr("Link copied"));
    } else {
        qCWarning(lcShare) << "no clipboard to copy the link to";
        setNotice(tr("The link could not be copied"));
    }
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

void DesktopShareSheet::setNotice(const QString& notice)
{
    // Before the comparison below, so that a second copy starts the 2.5 seconds again although the
    // text, and so the signal, stays the same.
    if (notice.isEmpty())
        m_noticeTimer.stop();
    else
        m_noticeTimer.start();
    if (notice == m_notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}
