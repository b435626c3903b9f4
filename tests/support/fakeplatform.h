#pragma once

#include "platform/appevents.h"
#include "platform/browser.h"
#include "platform/folders.h"

#include <QList>
#include <QTemporaryDir>
#include <QUrl>

// Folders in a fresh temporary directory, removed with the object.
class TempFolders : public Folders
{
public:
    TempFolders();
    QString privateStorage() override;
    QString documents() override;
    [[nodiscard]] QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Application events raised by the test; quit() is only counted.
class FakeAppEvents : public AppEvents
{
    Q_OBJECT

public:
    using AppEvents::AppEvents;
    void quit() override { ++quitCalls; }
    int quitCalls = 0;
};

// Records the links it is asked to open.
class RecordingBrowser : public Browser
{
public:
    void open(const QUrl& url) override { opened.append(url); }
    QList<QUrl> opened;
};
