#pragma once

#include "app/mainscreen.h"
#include "controls/grouphelpers.h"
#include "service/formanswer.h"
#include "support/appfixture.h"
#include "support/fixtureclip.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>

using Reply = LoopbackServer::Reply;
using Request = LoopbackServer::Request;

// A list answer of `count` entries r0.., m0.., with dates and view counts of their own.
inline QByteArray listAnswer(int count, const QByteArray& result = "REQUEST_VALID")
{
    QStringList ids, movies, dates, counts, sizes, orients;
    for (int i = 0; i < count; ++i) {
        ids << QStringLiteral("r%1").arg(i);
        movies << QStringLiteral("m%1").arg(i);
        dates << QStringLiteral("Mar %1, 2025 3:05 AM").arg(i + 1);
        counts << QString::number(i * 10 + 1);
        sizes << QStringLiteral("160x106");
        orients << QStringLiteral("landscape");
    }
    return encodeForm({ { "resultMsg", result }, { "videoids", ids.join(u';') },
        { "movieids", movies.join(u';') }, { "cdates", dates.join(u';') },
        { "vcount", counts.join(u';') }, { "thumbsize", sizes.join(u';') },
        { "orients", orients.join(u';') } });
}

// The app on its MainScreen against a loopback service that is also its media server:
// scripted list, delete and advert answers, files under media() served with Range.
// `withVideo` hands the stream surface a sink, which loads the media backend.
struct Cloud
{
    explicit Cloud(bool withVideo = false)
    {
        app.server.setScript([this](const Request& request) { return route(request); });
        const Rows account { { "uid", "77" }, { "username", "ann" } };
        // The account's user id arrives from the store after entry.
        if (!app.startOnMain(account) || !app.senderLoaded(account))
            return;
        screen = app.screen<MainScreen>();
        c = screen->controls();
        if (withVideo) {
            streamSink = std::make_unique<QVideoSink>();
            c->videoPreview2->setVideoSink(streamSink.get());
        }
    }

    Reply route(const Request& request)
    {
        const auto path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path()));
        if (replies.contains(path))
            return replies.value(path);
        if (path == u"/chk2/")
            return { 200, "resultMsg=ACCT_INVALID" };
        if (path == u"/getvids/")
            return list;
        if (path == u"/deletevids/")
            return deleted;
        if (path == u"/adverts/")
            return adverts;
        Reply file;
        file.file = QDir(media.path()).filePath(path.mid(1));
        file.contentType = "application/octet-stream";
        return file;
    }

    // A JPEG thumbnail for record `id`.
    void thumb(const QString& id, QSize size, QColor colour = QColor(40, 120, 200))
    {
        mediaFile(QStringLiteral("videobank/videogreetings/thumbs/") + id + QStringLiteral(".jpg"),
            size, colour, "JPEG");
    }

    // A PNG banner for advert `id`.
    void banner(int id, QColor colour = QColor(230, 160, 30))
    {
        mediaFile(QStringLiteral("adverts/%1.png").arg(id), { 320, 50 }, colour, "PNG");
    }

    void mediaFile(const QString& path, QSize size, QColor colour, const char* format)
    {
        const auto file = QDir(media.path()).filePath(path);
        QDir().mkpath(QFileInfo(file).path());
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        image.save(file, format);
    }

    // The clip of video id `movie` on the media server.
    bool clip(const QString& movie, double seconds)
    {
        const auto made = fixtureFlv(media.path(), seconds);
        const auto target = QDir(media.path())
                                .filePath(QStringLiteral("videobank/videogreetings/") + movie
                                    + QStringLiteral(".777.flv"));
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        return !made.isEmpty() && QFile::copy(made, target);
    }

    QList<Request> requestsTo(const QString& prefix) const
    {
        QList<Request> found;
        for (const auto& request : app.server.requests()) {
            if (QString::fromUtf8(request.path()).startsWith(prefix))
                found.append(request);
        }
        return found;
    }

    // The picker page, the cloud button, and the first entry on show.
    bool openCloud(int count)
    {
        list = { 200, listAnswer(count) };
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        return QTest::qWaitFor([&] { return state().movieName == u"m0"; });
    }

    // Waits until entry `index` is on show.
    bool onShow(int index)
    {
        return QTest::qWaitFor([&] {
            return state().currentThumb == index
                && state().movieName == QStringLiteral("m%1").arg(index) && c->btnDelete->wired();
        });
    }

    MainState& state() { return screen->state(); }
    [[nodiscard]] int quits() const { return app.appEvents.quitCalls; }

    AppFixture app { 5000, false, AppFixture::LoopbackMedia };
    QTemporaryDir media;
    Reply list { 200, listAnswer(1) };
    Reply deleted { 200, "" };
    Reply adverts { 200, "adslist=0&adsurllist=0" };
    QHash<QString, Reply> replies; // by decoded path, before the routes above
    std::unique_ptr<QVideoSink> streamSink;
    MainScreen* screen = nullptr;
    MainControls* c = nullptr;
};

inline bool shownAndWired(const Control* control, const QString& handler)
{
    return control->shown() && control->handlerName() == handler;
}

inline bool hiddenAndUnwired(const Control* control)
{
    return !control->shown() && !control->wired();
}
