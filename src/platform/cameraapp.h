#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

// A clip the camera application recorded, named three ways: a relative path that
// occurs in both of the others, its native path and its file URL.
struct CapturedClip
{
    QString relativePath;
    QString nativePath;
    QUrl fileUrl;
};
Q_DECLARE_METATYPE(CapturedClip)

// The camera application: launched for video, it ends in exactly one of completed,
// canceled or failed. A launch while it is already in front is ignored.
class CameraApp : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void launchForVideo() = 0;

signals:
    void completed(const CapturedClip& clip);
    void canceled();
    void failed(const QString& reason);
};
