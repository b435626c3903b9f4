// The media player layer against the real backend: clips on disk, a real video sink.

#include "platform/player.h"
#include "platform/playerthreads.h"
#include "platform/streamtags.h"
#include "support/appwarnings.h"
#include "support/fixtureclip.h"
#include "support/loopbackserver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QVideoSink>
#include <gst/gst.h>
#include <memory>

class TestPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        failOnAppWarnings();
        QVERIFY(m_dir.isValid());
        QVERIFY(makeFixtureClip(clipPath()));
        // The streams over HTTP: an FLV clip as the service makes them.
        const auto flv = fixtureFlv(m_dir.path(), 8.0);
        QVERIFY(!flv.isEmpty());
        m_server.setReply({ 200, {}, "video/x-flv", LoopbackServer::Reply::Mode::Normal, flv });
    }

    void playsALocalClipToItsEnd()
    {
        QVideoSink sink;
        Player player(m_threads);
        QSignalSpy started(&player, &Player::playStarted);
        QSignalSpy stopped(&player, &Player::playStopped);
        QSignalSpy notFound(&player, &Player::streamNotFound);
        player.play(QUrl::fromLocalFile(clipPath()), &sink);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
        QCOMPARE(started.count(), 1);
        QCOMPARE(notFound.count(), 0);
        // The last picture stays on the surface at the end.
        QVERIFY(sink.videoFrame().isValid());
    }

    // What listens to the start (the snapshot, say) may take its time: the backend waits on
    // the first picture only briefly and fails the stream when the wait runs out.
    void aSlowStartListenerDoesNotFailTheStream()
    {
        QVideoSink sink;
        Player player(m_threads);
        QSignalSpy stopped(&player, &Player::playStopped);
        QSignalSpy notFound(&player, &Player::streamNotFound);
        // Stands in for slow work in a listener.
        connect(&player, &Player::playStarted, this, [] { QThread::msleep(1000); });
        player.play(QUrl::fromLocalFile(clipPath()), &sink);
        QTRY_VERIFY_WITH_TIMEOUT(stopped.count() == 1 || notFound.count() > 0, 20000);
        QCOMPARE(notFound.count(), 0);
    }

    // While the event thread is busy the clip plays on; when it is free again the surface is
    // given the newest picture once, not every picture made meanwhile one after the other.
    void aBusyEventThreadIsGivenTheNewestPictureOnly()
    {
        const auto clip = m_dir.filePath(QStringLiteral("long.mp4"));
        QVERIFY(makeFixtureClip(clip, 4.0));
        QVideoSink sink;
        Player player(m_threads);
        int shown = 0;
        int shownAfterBusy = -1;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame& frame) {
            if (!frame.isValid() || ++shown < 2 || shownAfterBusy >= 0)
                return;
            shownAfterBusy = 0;
            QThread::msleep(1000); // stands in for a slow turn of the event thread
            const int before = shown;
            // Everything queued for the player meanwhile, at once.
            QCoreApplication::sendPostedEvents(&player, QEvent::MetaCall);
            shownAfterBusy = shown - before;
        });
        player.play(QUrl::fromLocalFile(clip), &sink);
        QTRY_VERIFY_WITH_TIMEOUT(shownAfterBusy >= 0, 20000);
        QCOMPARE(shownAfterBusy, 1);
        player.close();
    }

    // A start that was still on its way when the playback was closed is not reported.
    void aStartAfterCloseIsDropped()
    {
        QVideoSink sink;
        Player player(m_threads);
        QSignalSpy started(&player, &Player::playStarted);
        // Played first, so the player sees each picture before this handler does.
        player.play(QUrl::fromLocalFile(clipPath()), &sink);
        bool closed = false;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame& frame) {
            if (frame.isValid() && !closed) {
                closed = true;
                player.close();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(closed, 20000);
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 0);
    }

    // A stream stopped over HTTP is torn down only after its stop has settled; a stream
    // asked for of the same player meanwhile starts once that is done, and a close
    // before then drops it.
    void aStreamAskedForWhileTheLastClosesStarts()
    {
        const QUrl url = m_server.baseUrl() + QStringLiteral("/clip.777.flv");
        QVideoSink sink;
        Player player(m_threads);
        QSignalSpy started(&player, &Player::playStarted);
        player.play(url, &sink);
        QTRY_VERIFY_WITH_TIMEOUT(started.count() == 1, 20000);
        player.close();
        player.play(url, &sink);
        QTRY_VERIFY_WITH_TIMEOUT(started.count() == 2, 20000);
        player.close();
        player.play(url, &sink);
        player.close();
        QSignalSpy stopped(&player, &Player::playStopped);
        // Time for the dropped one to have started, had it been kept.
        QVERIFY(!started.wait(2000));
        QCOMPARE(stopped.count(), 0);
    }

    // Streams over HTTP stopped and dropped at every moment of their life, one after the
    // other, as a user taps Play and Stop: none may take the process down as it goes.
    // What a stream's tags leave on the bus by way of a sink: the orientation of its
    // pictures alone, and nothing where the tags hold none.
    void aSinkIsGivenTheOrientationTagAlone_data()
    {
        QTest::addColumn<QString>("injected");
        QTest::addColumn<QStringList>("posted");
        QTest::newRow("no orientation") << "title=hello,bitrate=128000" << QStringList {};
        QTest::newRow("orientation among others")
            << "title=hello,image-orientation=rotate-90,bitrate=128000"
            << QStringList { "rotate-90" };
        QTest::newRow("orientation alone")
            << "image-orientation=flip-rotate-180" << QStringList { "flip-rotate-180" };
    }

    void aSinkIsGivenTheOrientationTagAlone()
    {
        QFETCH(QString, injected);
        QFETCH(QStringList, posted);
        keepStreamTagsFromSinks();
        const auto description = QStringLiteral(
            "videotestsrc num-buffers=3 ! taginject tags=\"%1\" ! fakesink sync=false")
                                     .arg(injected);
        GError* error = nullptr;
        std::unique_ptr<GstElement, decltype(&gst_object_unref)> pipeline(
            gst_parse_launch(description.toUtf8().constData(), &error), gst_object_unref);
        QVERIFY2(pipeline && !error, error ? error->message : "no pipeline");
        std::unique_ptr<GstBus, decltype(&gst_object_unref)> bus(
            gst_element_get_bus(pipeline.get()), gst_object_unref);
        QCOMPARE_NE(
            gst_element_set_state(pipeline.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
        QStringList seen;
        bool ended = false;
        while (!ended) {
            auto* message = gst_bus_timed_pop_filtered(bus.get(), 10 * GST_SECOND,
                GstMessageType(GST_MESSAGE_TAG | GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            QVERIFY2(message, "the stream did not end");
            ended = GST_MESSAGE_TYPE(message) != GST_MESSAGE_TAG;
            QCOMPARE_NE(GST_MESSAGE_TYPE(message), GST_MESSAGE_ERROR);
            if (!ended) {
                GstTagList* tags = nullptr;
                gst_message_parse_tag(message, &tags);
                gchar* orientation = nullptr;
                QCOMPARE(gst_tag_list_n_tags(tags), 1);
                QVERIFY(gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &orientation));
                seen << QString::fromUtf8(orientation);
                g_free(orientation);
                gst_tag_list_unref(tags);
            }
            gst_message_unref(message);
        }
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        QCOMPARE(seen, posted);
    }

    void streamsStoppedAtAnyMomentAndDropped()
    {
        const QUrl url = m_server.baseUrl() + QStringLiteral("/clip.777.flv");
        for (int round = 0; round < 40; ++round) {
            QVideoSink sink;
            auto player = std::make_unique<Player>(m_threads);
            QSignalSpy started(player.get(), &Player::playStarted);
            player->play(url, &sink);
            // Every fourth stream goes before its first picture, the others some way in.
            if (round % 4 != 0)
                QTRY_VERIFY_WITH_TIMEOUT(started.count() == 1, 20000);
            QTest::qWait((round * 37) % 400);
            player->close();
            player.reset();
        }
    }

private:
    QString clipPath() const { return m_dir.filePath(QStringLiteral("clip.mp4")); }

    QTemporaryDir m_dir;
    LoopbackServer m_server;
    PlayerThreads m_threads;
};

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
