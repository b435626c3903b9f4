/*
 * Keeps the sink that the view hands over and signals only when a different one arrives.
 */
#include "controls/videosurface.h"

VideoSurface::VideoSurface(const QString& name, const Handlers& handlers, QObject* parent)
    : Control(name, handlers, parent)
{ }

void VideoSurface::setVideoSink(QVideoSink* sink)
{
    if (m_sink == sink)
        return;
    m_sink = sink;
    emit videoSinkChanged();
}
