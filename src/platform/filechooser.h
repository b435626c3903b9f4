#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// The platform's file chooser: opened with a title and one filter, it ends in exactly
// one of selected or canceled. Opening it while it is up only renews its settings.
class FileChooser : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // `patterns` such as "*.mp4"; `startFolder` a native path.
    virtual void open(const QString& title, const QString& filterLabel, const QStringList& patterns,
        const QString& startFolder)
        = 0;

signals:
    void selected(const QString& nativePath, const QUrl& fileUrl);
    void canceled();
};

// The desktop's file chooser: the view shows a file dialog while it is active and
// reports the outcome through accept() or reject().
class DesktopFileChooser : public FileChooser
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "Label (*.a *.b)", as file dialogs take it.
    Q_PROPERTY(QString nameFilter READ nameFilter NOTIFY changed)
    Q_PROPERTY(QUrl folder READ folder NOTIFY changed)

public:
    using FileChooser::FileChooser;

    void open(const QString& title, const QString& filterLabel, const QStringList& patterns,
        const QString& startFolder) override;

    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString nameFilter() const { return m_nameFilter; }
    [[nodiscard]] QUrl folder() const { return m_folder; }

    // Only local files are taken; anything else counts as a cancel.
    Q_INVOKABLE void accept(const QUrl& fileUrl);
    Q_INVOKABLE void reject();

signals:
    void changed();

private:
    void setActive(bool active);

    bool m_active = false;
    QString m_title;
    QString m_nameFilter;
    QUrl m_folder;
};
