#pragma once

#include <QDir>
#include <QFile>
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

// An H.264/AAC FLV clip made by ffmpeg once per test program.
inline QString fixtureFlv(const QString& folder, double seconds)
{
    const auto path = QDir(folder).filePath(QStringLiteral("fixture-%1s.777.flv").arg(seconds));
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15", "-f", "lavfi",
            "-i", "sine=frequency=440", "-t", QString::number(seconds), "-c:v", "libx264",
            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f", "flv",
            path });
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? path : QString();
}
