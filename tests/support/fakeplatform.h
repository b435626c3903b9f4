#pragma once

#include "platform/appevents.h"
#include "platform/browser.h"
#include "platform/cameraapp.h"
#include "platform/cameras.h"
#include "platform/filechooser.h"
#include "platform/folders.h"
#include "platform/sharesheet.h"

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

// A scripted list of cameras that records what is asked of it.
class FakeCameras : public Cameras
{
    Q_OBJECT

public:
    explicit FakeCameras(int count = 2)
        : m_count(count)
    { }

    int count() const override { return m_count; }
    void setCount(int count) { m_count = count; }
    bool take(int index) override;
    int activeIndex() const override { return m_active; }
    void configure(const CameraConfig& config) override;
    CameraConfig configuration() const override { return m_config; }
    void attach(QVideoSink* sink) override { attachedTo = sink; }
    void detach(QVideoSink* sink) override;

    QList<int> taken;
    QList<CameraConfig> configured;
    QVideoSink* attachedTo = nullptr;
    int detaches = 0;

private:
    int m_count;
    int m_active = -1;
    CameraConfig m_config;
};

// Records what it is asked to share.
class RecordingShareSheet : public ShareSheet
{
public:
    struct Shared
    {
        QString subject;
        QString text;
        QString title;
    };
    void share(const QString& subject, const QString& text, const QString& title) override
    {
        shared.append({ subject, text, title });
    }
    QList<Shared> shared;
};

// A file chooser that records how it was opened; the test picks or cancels.
class ScriptedFileChooser : public FileChooser
{
    Q_OBJECT

public:
    struct Opened
    {
        QString title;
        QString filterLabel;
        QStringList patterns;
        QString startFolder;
    };
    void open(const QString& title, const QString& filterLabel, const QStringList& patterns,
        const QString& startFolder) override
    {
        opened.append({ title, filterLabel, patterns, startFolder });
    }
    void choose(const QString& nativePath)
    {
        emit selected(nativePath, QUrl::fromLocalFile(nativePath));
    }
    QList<Opened> opened;
};

// A camera application whose outcome the test chooses.
class ScriptedCameraApp : public CameraApp
{
    Q_OBJECT

public:
    void launchForVideo() override { ++launches; }
    int launches = 0;
};
