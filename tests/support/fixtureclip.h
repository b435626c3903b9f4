#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Makes a short H.264/AAC MP4 test clip with ffmpeg; true when the file is there.
inline bool makeFixtureClip(const QString& path, double seconds = 1.0)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15", "-f", "lavfi",
            "-i", "sine=frequency=440", "-t", QString::number(seconds), "-c:v", "libx264",
            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path });
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// Makes an FLV clip of the kind the media host streams (H.264/AAC, 640x480) with ffmpeg.
inline bool makeFixtureFlv(const QString& path, double seconds = 8.0)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=30", "-f", "lavfi",
            "-i", "sine=frequency=440", "-t", QString::number(seconds), "-c:v", "libx264",
            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f", "flv",
            path });
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}
