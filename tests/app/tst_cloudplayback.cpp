/*
 * Streams clips from the fixture's server through the cloud page's controls and checks what is
 * shown and wired as playback starts, ends or is stopped. Each test builds its own Cloud, prepares
 * the server's replies and taps Play; the clip's end, Stop or a change of page then has to close
 * the stream. browsing() puts an entry on show first, and verifyBrowsing() checks that the page is
 * back as it was before Play. Network and player work need the event loop, so their results are
 * waited for, while the direct effects of a tap are checked at once.
 */
#include "cloudfixture.h"
#include "library/cloudplayback.h"

#include <QNetworkReply>

using Phase = CloudPlayback::Phase;

class TestCloudPlayback : public QObject
{
    Q_OBJECT

private:
    // Entry 0 of a one-entry list on show, its clip `seconds` long on the server.
    static bool browsing(Cloud& m, double seconds)
    {
        // The clip is registered before the list is opened. Zero seconds skips clip() by short
        // circuit, which leaves the server without a clip for m0 while the entry itself can still
        // be opened.
        return (seconds <= 0 || m.clip(QStringLiteral("m0"), seconds)) && m.openCloud(1)
            && m.onShow(0);
    }

    // A failing check in here returns from this helper alone: the calling test runs on, though it
    // is already marked as failed.
    static void verifyBrowsing(Cloud& m)
    {
        auto* c = m.c;
        // Waiting for Delete gives the page time to show the entry again; the checks below then
        // look once, without waiting.
        QTRY_VERIFY(shownAndWired(c->btnDelete, "onBtnDeleteClick"));
        QVERIFY(shownAndWired(c->btnPreview, "onPreviewClickStreaming"));
        QVERIFY(shownAndWired(c->btnSendTo999, "onShareClick"));
        QVERIFY(hiddenAndUnwired(c->btnStop));
        QVERIFY(!c->uploadProgressBack->shown() && !c->preloader3->shown());
        QVERIFY(!c->statusmsg_connectingtocloud->shown());
        QVERIFY(c->checkboxNotify0->shown() || c->checkboxNotify1->shown());
        // The first entry: Previous stays hidden once the entry is shown again.
        QVERIFY(hiddenAndUnwired(c->buttonPrev));
        QCOMPARE(m.screen->cloudPlayback().phase(), Phase::Idle);
    }

private slots:
    void playPressConnectsThenBufferFullHidesTheBusyState()
    {
        Cloud m(true);
        QVERIFY(browsing(m, 4));
        auto* c = m.c;
        c->btnPreview->tap();
        // Connecting: the busy state with its status line; the arrows and the entry go.
        QVERIFY(c->uploadProgressBack->shown() && c->preloader3->shown());
        QVERIFY(c->statusmsg_connectingtocloud->shown());
        QVERIFY(!c->statusBg_main->shown());
        QVERIFY(hiddenAndUnwired(c->buttonPrev) && hiddenAndUnwired(c->buttonNext));
        QVERIFY(!c->previewBack->shown() && c->previewBack2->shown());
        QVERIFY(!c->cdatesHolder() && !c->vcountHolder());

        // Stop may come later than the busy state, so it is waited for. Once it is up, the entry's
        // own buttons must already be gone.
        QTRY_VERIFY(shownAndWired(c->btnStop, "onStop3Click22"));
        for (auto* control : { c->btnPreview, c->btnSendTo999, c->btnDelete, c->checkboxNotify0 })
            QVERIFY2(hiddenAndUnwired(control), qPrintable(control->objectName()));
        QVERIFY(c->videoPreview2->shown());
        QTRY_COMPARE_WITH_TIMEOUT(m.screen->cloudPlayback().phase(), Phase::Playing, 15000);
        QVERIFY(!c->uploadProgressBack->shown() && !c->statusmsg_connectingtocloud->shown());
        QVERIFY(shownAndWired(c->btnStop, "onStop3Click22"));
        QCOMPARE(m.requestsTo("/videobank/videogreetings/m0.777.flv").isEmpty(), false);

        c->btnStop->tap();
        verifyBrowsing(m);
        QVERIFY(c->videoPreview2->shown()); // with its last picture
    }

    void aShortClipEndsAndBrowsingComesBack()
    {
        Cloud m(true);
        QVERIFY(browsing(m, 0.5));
        auto* c = m.c;
        // Set after the entry was shown, so finding checkboxNotify1 at the end means the returning
        // page has read the state afresh.
        m.state().sendNotice = 1;
        const auto thumbsBefore = m.requestsTo("/videobank/videogreetings/thumbs/").size();
        c->btnPreview->tap();
        // Stop has to be seen first. It is hidden before the stream starts as well, so the next
        // wait could otherwise pass before anything was played.
        QTRY_VERIFY(c->btnStop->shown());
        QTRY_VERIFY_WITH_TIMEOUT(!c->btnStop->shown(), 15000); // played to its end
        verifyBrowsing(m);
        QVERIFY(shownAndWired(c->checkboxNotify1, "doCheckbox1Button"));
        QVERIFY(hiddenAndUnwired(c->btnMainRecord2));
        // The entry's thumbnail is loaded again.
        QTRY_COMPARE(m.requestsTo("/videobank/videogreetings/thumbs/").size(), thumbsBefore + 1);
    }

    void stopWhileConnecting()
    {
        Cloud m(true);
        QVERIFY(browsing(m, 1));
        auto* c = m.c;
        // Hold keeps the clip's answer back at the server, so playback cannot get past connecting
        // before Stop is tapped.
        m.replies.insert(
            "/videobank/videogreetings/m0.777.flv", { 200, {}, {}, Reply::Mode::Hold });
        c->btnPreview->tap();
        QTRY_VERIFY(shownAndWired(c->btnStop, "onStop3Click22"));
        // Once the request has reached the server, Stop has a transfer under way to break off, not
        // just a press that has yet to act.
        QTRY_VERIFY(!m.requestsTo("/videobank/videogreetings/m0").isEmpty());
        QVERIFY(c->statusmsg_connectingtocloud->shown());
        c->btnStop->tap();
        verifyBrowsing(m);
        QVERIFY(!c->statusmsg_connectingtocloud->shown());
        m.app.server.releaseHeld();
    }

    void aMissingClipIsAskedForAgainWithPausesUntilStop()
    {
        Cloud m(true);
        QVERIFY(browsing(m, 0)); // no clip on the server: 404
        auto* c = m.c;
        const auto& playback = m.screen->cloudPlayback();
        const auto attempts = [&] { return m.requestsTo("/videobank/videogreetings/m0").size(); };
        c->btnPreview->tap();
        // The pause is FirstRetryMs after the first failure and twice that after the next. If one
        // attempt was counted by then, the wait below needs a second before the doubled pause is
        // looked for.
        QTRY_COMPARE_WITH_TIMEOUT(playback.pendingRetryMs(), CloudPlayback::FirstRetryMs, 10000);
        const auto first = attempts();
        QVERIFY(first >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(attempts() > first, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            playback.pendingRetryMs(), 2 * CloudPlayback::FirstRetryMs, 10000);
        // Still waiting for the clip, with Stop.
        QVERIFY(c->statusmsg_connectingtocloud->shown() && c->uploadProgressBack->shown());
        QVERIFY(shownAndWired(c->btnStop, "onStop3Click22"));

        c->btnStop->tap();
        // Zero means that no retry is pending. It is compared without waiting, because Stop itself
        // has to cancel the pause.
        QCOMPARE(playback.pendingRetryMs(), 0);
        verifyBrowsing(m);
    }

    void playBeforeAnyEntryIsShownDoesNothing()
    {
        Cloud m(true);
        auto* c = m.c;
        // With a newest clip in the state, though no such file exists, and the list answer held
        // back, the page offers Play before a cloud entry is on show.
        m.state()._videoIDNewest = QStringLiteral("file:///nowhere/abcdefgh.mp4");
        m.list = { 200, listAnswer(1), {}, Reply::Mode::Hold };
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        QVERIFY(shownAndWired(c->btnPreview, "onPreviewClickStreaming"));
        c->btnPreview->tap();
        QVERIFY(!c->statusmsg_connectingtocloud->shown());
        QCOMPARE(m.screen->cloudPlayback().phase(), Phase::Idle);
        QTRY_COMPARE(m.requestsTo("/getvids/").size(), 1);
        m.app.server.releaseHeld();
        QVERIFY(m.onShow(0));
        // The early press must not be kept for later: the entry has now arrived, and still no clip
        // is asked for.
        QVERIFY(m.requestsTo("/videobank/videogreetings/m0").isEmpty());
    }

    void leavingThePageStopsTheStream_data()
    {
        // The values are object names, which the test looks up with findChild() to tap the
        // control.
        QTest::addColumn<QString>("page");
        QTest::newRow("record page") << "topmenuRecord";
        QTest::newRow("prefs page") << "topmenuSettings";
        QTest::newRow("picker page") << "topmenuView";
    }

    void leavingThePageStopsTheStream()
    {
        QFETCH(QString, page);
        Cloud m(true);
        QVERIFY(browsing(m, 4));
        auto* c = m.c;
        c->btnPreview->tap();
        QTRY_COMPARE_WITH_TIMEOUT(m.screen->cloudPlayback().phase(), Phase::Playing, 15000);
        m.c->findChild<Control*>(page)->tap();
        QVERIFY(!m.screen->cloudPlayback().streamOpen());
        QCOMPARE(m.screen->cloudPlayback().phase(), Phase::Idle);
        QVERIFY(!c->videoPreview2->shown());
        QVERIFY(!c->btnStop->wired());
        // The clip would have ended by now: nothing of browsing comes back on the page.
        QTRY_VERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        // The picker page may wire Delete for itself, so its row is let off here. Play must have
        // lost the streaming handler in all three rows.
        QVERIFY(!c->btnDelete->wired() || page == u"topmenuView");
        QCOMPARE(c->btnPreview->handlerName() == u"onPreviewClickStreaming", false);
    }

    void theSurfaceMayGoWhileALeftStreamWindsDown()
    {
        Cloud m(true);
        QVERIFY(browsing(m, 4));
        auto* c = m.c;
        c->btnPreview->tap();
        // Loading, not Playing: the page is left while the stream is still being opened.
        QTRY_COMPARE_WITH_TIMEOUT(m.screen->cloudPlayback().phase(), Phase::Loading, 15000);
        c->topmenuRecord->tap();
        // The view lets go of the surface (at exit, say) before the player it left is gone.
        c->videoPreview2->setVideoSink(nullptr);
        QVERIFY(m.app.server.barrier());
        QVERIFY(!m.screen->cloudPlayback().streamOpen());
        QVERIFY(!c->videoPreview2->shown());
    }
};

QTEST_MAIN(TestCloudPlayback)
#include "tst_cloudplayback.moc"
