#pragma once

#include "controls/control.h"

#include <QPointer>
#include <QSize>
#include <QVideoSink>

// A surface that shows video. The view hands over the sink of its video output;
// cameras and players draw into it while they are attached.
class VideoSurface : public Control
{
    Q_OBJECT
    Q_PROPERTY(QVideoSink* videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)

public:
    VideoSurface(const QString& name, const Handlers& handlers, QObject* parent);

    [[nodiscard]] QVideoSink* videoSink() const { return m_sink; }
    // The surface's size in the design, at which its picture is drawn.
    [[nodiscard]] QSize size() const { return m_size; }
    void setSize(QSize size) { m_size = size; }
    void setVideoSink(QVideoSink* sink);

signals:
    void videoSinkChanged();

private:
    QPointer<QVideoSink> m_sink;
    QSize m_size { 360, 240 };
};
