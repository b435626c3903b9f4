#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class Browser;

// The phone's share sheet: hands a subject and a text (a link) on to whatever the user
// picks. The app awaits nothing from it.
class ShareSheet
{
public:
    virtual ~ShareSheet() = default;
    virtual void share(const QString& subject, const QString& text, const QString& title) = 0;
};

// The desktop's share sheet: an in-app sheet the view shows over the screen, offering to
// copy the link, send it by e-mail or open it in the browser. Each choice closes it; a
// copy leaves a short notice behind, as the clipboard itself shows nothing.
class DesktopShareSheet : public QObject, public ShareSheet
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subject READ subject NOTIFY changed)
    Q_PROPERTY(QString link READ link NOTIFY changed)
    // A word to the user after a choice that shows nothing by itself; empty when none.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    // The browser outlives the sheet.
    explicit DesktopShareSheet(Browser& browser, QObject* parent = nullptr);

    void share(const QString& subject, const QString& text, const QString& title) override;

    [[nodiscard]] bool shown() const { return m_shown; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString subject() const { return m_subject; }
    [[nodiscard]] QString link() const { return m_link; }
    [[nodiscard]] QString notice() const { return m_notice; }

    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void sendByMail();
    Q_INVOKABLE void openLink();
    Q_INVOKABLE void close();

signals:
    void changed();
    void noticeChanged();

private:
    void setNotice(const QString& notice);

    Browser& m_browser;
    bool m_shown = false;
    QString m_title;
    QString m_subject;
    QString m_link;
    QString m_notice;
    QTimer m_noticeTimer;
};

// "mailto:?subject=…&body=…" with both values percent-encoded.
[[nodiscard]] QUrl mailtoUrl(const QString& subject, const QString& body);
