#pragma once

#include "store/videorecords.h"

#include <QHash>
#include <QObject>
#include <QString>

class AppState;
class Folders;
class Handlers;
class MainControls;
class ServiceClient;
class ShareSheet;
class Store;
class Upload;
struct MainHooks;
struct MainState;

// The send button: the first press for a clip uploads it under a fresh id with a live
// percentage and records the upload once the host has taken it; a press for a recorded
// clip opens the share sheet with the clip's viewer link.
class SendFlow : public QObject
{
    Q_OBJECT

public:
    struct Deps
    {
        MainControls& controls;
        MainState& state;
        AppState& app;
        Store& store;
        const ServiceClient& service;
        Folders& folders;
        ShareSheet& shareSheet;
        MainHooks& hooks;
        Handlers& handlers;
    };

    // The upload host's reply is only shown in a diagnostic field; a longer one fails.
    static constexpr qint64 MaxUploadReplyBytes = 64 * 1024;

    explicit SendFlow(Deps deps, QObject* parent = nullptr);
    ~SendFlow() override;

    void onShareClick();
    // `fileUrl` and `path`: the clip as it was when the press looked it up.
    void onThisVideoCheck(
        const QList<VideoRecord>& rows, const QString& fileUrl, const QString& path);
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    // `account`: the user id the upload went out under, which its record keeps.
    void onUploadComplete(const QString& videoid, const QString& fileUrl, const QString& account,
        const QString& reply);
    void onUploadError(const QString& fileUrl, const QString& why);

    // ceil(100 × sent / total) as a whole number from 0 to 100; total > 0.
    [[nodiscard]] static int percentage(qint64 bytesSent, qint64 bytesTotal);

private:
    void startUpload(const QString& fileUrl, const QString& path);
    void hideProgress();

    MainControls& m_c;
    MainState& m_s;
    AppState& m_app;
    const ServiceClient& m_service;
    Folders& m_folders;
    ShareSheet& m_shareSheet;
    MainHooks& m_hooks;
    VideoRecords m_records;
    // The uploads under way, by their clip's file URL; children of this flow, so they
    // stop when it goes.
    QHash<QString, Upload*> m_uploading;
};
