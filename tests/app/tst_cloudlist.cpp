/*
 * Tests the cloud list from the press that requests it to the entry on show: reading the answer,
 * errors, late replies, stepping, thumbnails and the image loader. Most tests set the reply for
 * /getvids/ and tap through the picker page of a Cloud. The list then lands in cloudVideoList,
 * whose parallel arrays are read at currentThumb, and the entry on show asks for its thumbnail. A
 * reply in Hold mode stays at the server until releaseHeld, so a test can change page, list or
 * entry in between. Checks that nothing more happens wait for the replies to go.
 */
#include "cloudfixture.h"
#include "platform/imageloader.h"
#include "support/failurereplies.h"

#include <QBuffer>
#include <QNetworkReply>
#include <optional>

namespace {

// What the page shows after an answer: NoVideos the message that none are saved, Browse the first
// entry with its buttons, Bare just the empty panel, without entry, message or popup.
enum class Outcome { NoVideos, Browse, Bare };

QByteArray form(const QList<std::pair<QString, QString>>& pairs)
{
    return encodeForm(pairs);
}

// One value fills all six list fields, so their lengths agree unless a test changes one, and the
// record id and movie id of an entry are the same text. "1;2" gives two entries.
QList<std::pair<QString, QString>> lists(
    const QString& value, const QByteArray& result = "REQUEST_VALID")
{
    return { { "resultMsg", result }, { "videoids", value }, { "movieids", value },
        { "cdates", value }, { "vcount", value }, { "thumbsize", value }, { "orients", value } };
}

} // namespace

// Lets a Reply be a column of test data. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(LoopbackServer::Reply)

class TestCloudList : public QObject
{
    Q_OBJECT

private slots:
    void listAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("firstRecord");

        // Only a value that is just 0 means no videos. In "0;5" the 0 is an ordinary id, and an
        // empty value is one entry whose id is empty.
        QTest::newRow("0: no videos") << form(lists("0")) << Outcome::NoVideos << 1 << "0";
        QTest::newRow("0;5: two entries") << form(lists("0;5")) << Outcome::Browse << 2 << "0";
        QTest::newRow("empty: one entry with an empty id")
            << form(lists("")) << Outcome::Browse << 1 << "";
        QTest::newRow("trailing ;: an empty last entry")
            << form(lists("7;")) << Outcome::Browse << 2 << "7";
        // The lists sent with REQUEST_INVALID are not used: "x;y" would be two entries, but the
        // result is a single 0. Unlike the plain 0 of a valid answer, it is browsed.
        QTest::newRow("REQUEST_INVALID: one entry of zeros")
            << form(lists("x;y", "REQUEST_INVALID")) << Outcome::Browse << 1 << "0";
        QTest::newRow("unknown word")
            << form(lists("1", "REQUEST_LATER")) << Outcome::Bare << 0 << "";
        QTest::newRow("no resultMsg") << QByteArray("videoids=1") << Outcome::Bare << 0 << "";
        QTest::newRow("undecodable body")
            << QByteArray("<html>busy</html>") << Outcome::Bare << 0 << "";
        auto missing = lists("1;2");
        // Index 0 is resultMsg, so index 3 is cdates.
        missing.removeAt(3);
        QTest::newRow("missing field") << form(missing) << Outcome::Bare << 0 << "";
        auto unequal = lists("1;2");
        // Index 4 is vcount, which now has one value against two in the other lists. The whole
        // answer is refused; it is not cut to the shorter length.
        unequal[4].second = QStringLiteral("5");
        QTest::newRow("unequal lengths") << form(unequal) << Outcome::Bare << 0 << "";
    }

    void listAnswers()
    {
        allowAppWarnings(QRegularExpression(
            QStringLiteral("^cloud list answer|^/getvids/ answer is not name/value pairs")));
        QFETCH(QByteArray, body);
        QFETCH(Outcome, outcome);
        QFETCH(int, entries);
        QFETCH(QString, firstRecord);
        Cloud m;
        QVERIFY(m.screen);
        auto* c = m.c;
        m.list = { 200, body };
        c->topmenuView->tap();
        c->btnSharecloud->tap();

        // The press: source buttons away, busy without a status line, play in the cloud role.
        QVERIFY(!c->btnSharephone->shown() && !c->btnSharecloud->shown());
        QVERIFY(c->uploadProgressBack->shown() && c->preloader3->shown());
        QVERIFY(!c->statusmsg_connectingtocloud->shown());
        QCOMPARE(c->btnPreview->handlerName(), QStringLiteral("onPreviewClickStreaming"));
        QTRY_COMPARE(m.requestsTo("/getvids/").size(), 1);
        QCOMPARE(m.requestsTo("/getvids/").first().formValue("uid"), QStringLiteral("77"));

        // The busy panel goes away when the answer has been handled, so the checks below wait for
        // it first.
        QTRY_VERIFY(!c->uploadProgressBack->shown());
        QVERIFY(!c->preloader3->shown());
        const auto& list = m.state().cloudVideoList;
        QCOMPARE(list.size(), entries);
        switch (outcome) {
        case Outcome::NoVideos:
            QVERIFY(c->novideosaved2->shown());
            // The 0 is kept as the only entry, so size() is 1 here as well and does not tell
            // whether there are videos.
            QCOMPARE(list.videoIDlist, QStringLiteral("0"));
            for (auto* control : { c->btnPreview, c->btnSendTo999, c->btnDelete, c->buttonNext })
                QVERIFY2(hiddenAndUnwired(control), qPrintable(control->objectName()));
            QVERIFY(m.requestsTo("/videobank/").isEmpty());
            break;
        case Outcome::Browse: {
            QCOMPARE(list.vidsArray.first(), firstRecord);
            // Only the first entry's thumbnail is requested, not one for each entry. An empty id
            // still makes a request, for thumbs/.jpg.
            QTRY_COMPARE(m.requestsTo("/videobank/videogreetings/thumbs/").size(), 1);
            QCOMPARE(m.requestsTo("/videobank/videogreetings/thumbs/").first().path(),
                "/videobank/videogreetings/thumbs/" + firstRecord.toUtf8() + ".jpg");
            // No thumbnail is served: the entry shows with its date and count.
            QTRY_VERIFY(shownAndWired(c->btnDelete, "onBtnDeleteClick"));
            QCOMPARE(m.state().movieName, list.movieIDArray.first());
            QCOMPARE(c->buttonNext->shown(), entries > 1);
            QVERIFY(!c->novideosaved2->shown());
            // An entry is read at the same index from all of these arrays, so an index valid in
            // one has to be valid in the rest.
            for (auto* s : { &list.vidsArray, &list.orientsArray, &list.movieIDArray,
                     &list.cdatesArray, &list.vcountArray, &list.thumbsizeArray })
                QCOMPARE(s->size(), entries);
            break;
        }
        // The rows for this case expect 0 entries: a refused answer leaves an empty list and is
        // not reported as being offline.
        case Outcome::Bare:
            QVERIFY(c->previewBack2->shown());
            QVERIFY(!c->previewBack->shown());
            QVERIFY(!c->btnSharecloud->shown());
            QVERIFY(!c->novideosaved2->shown());
            QVERIFY(!c->statusBg_main->shown() && !c->statusmsg_offline->shown());
            break;
        }
    }

    void ioErrorShowsTheOfflinePopup_data()
    {
        QTest::addColumn<Reply>("reply");
        // The media files come from the same server, so it is there to fail, not to refuse;
        // an HTML page instead of the answer is a case of its own.
        for (const auto& failure : failureReplies(listAnswer(2))) {
            if (!failure.refused && !failure.answered)
                QTest::newRow(failure.name) << failure.reply;
        }
    }

    void ioErrorShowsTheOfflinePopup()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^/getvids/ failed")));
        QFETCH(Reply, reply);
        Cloud m;
        auto* c = m.c;
        m.list = reply;
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        // A stalled answer fails after the fixture's request timeout of 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(c->statusmsg_offline->shown(), 10000);
        QVERIFY(c->statusBg_main->shown());
        QVERIFY(shownAndWired(c->btn_ok_offline2, "onButtonClickOKOffline2"));
        QVERIFY(!c->uploadProgressBack->shown() && !c->preloader3->shown());
        QVERIFY(!c->btnSharecloud->shown() && !c->btnSharephone->shown());

        // The menu items are hidden by hand first, so that the checks after the tap show that OK
        // itself brings them back with their handlers.
        for (auto* item : { c->topmenuRecord, c->topmenuView, c->topmenuSettings })
            hideUnwired(item);
        c->btn_ok_offline2->tap();
        QVERIFY(!c->statusmsg_offline->shown() && !c->statusBg_main->shown());
        QVERIFY(hiddenAndUnwired(c->btn_ok_offline2));
        QVERIFY(shownAndWired(c->topmenuRecord, "onTopRecordButton"));
        QVERIFY(shownAndWired(c->topmenuView, "onTopViewButton"));
        QVERIFY(shownAndWired(c->topmenuSettings, "onBtnClickPrefs2"));
        QVERIFY(!c->btnSharecloud->shown()); // back only through the picker page
    }

    void anAnswerAfterLeavingThePickerPage()
    {
        Cloud m;
        auto* c = m.c;
        QVERIFY(m.openCloud(2));
        // The list already open has two entries and this one three, so the size tells at the end
        // which of them the state holds.
        m.list = { 200, listAnswer(3), {}, Reply::Mode::Hold };
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        QTRY_COMPARE(m.requestsTo("/getvids/").size(), 2);
        c->topmenuRecord->tap();
        // The panel and the busy display are put back by hand on the record page. The late answer
        // has to clear both, and the end of the busy display shows that it has been handled.
        c->previewBack2->show();
        showBusy(*c);
        m.app.server.releaseHeld();
        QTRY_VERIFY(!c->uploadProgressBack->shown());
        QVERIFY(!c->previewBack2->shown() && !c->previewBack->shown());
        QCOMPARE(m.state().cloudVideoList.size(), 2); // the earlier list stays
        QCOMPARE(m.state().onPickerPage, 0);
        QVERIFY(c->btnMainRecord2->shown());
    }

    void aShorterListAfterANextShowsItsFirstEntry()
    {
        Cloud m;
        auto* c = m.c;
        QVERIFY(m.openCloud(3));
        // With a local clip the picker page leaves the arrows of the list on show live
        // while the new list is on its way.
        m.state()._videoIDNewest = QStringLiteral("file:///clip.mp4");
        m.list = { 200, form(lists("n0")), {}, Reply::Mode::Hold };
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        QTRY_COMPARE(m.requestsTo("/getvids/").size(), 2);
        QVERIFY(shownAndWired(c->buttonNext, QStringLiteral("onClickNextButton")));
        // Two steps take the old list of three to its last position, 2. The new list has one
        // entry, so keeping that position would read past its end; currentThumb has to return to 0
        // when the list arrives.
        c->buttonNext->tap();
        c->buttonNext->tap();
        m.app.server.releaseHeld();

        QTRY_VERIFY(m.state().movieName == u"n0" && c->btnDelete->wired());
        QTRY_VERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        QCOMPARE(m.state().currentThumb, 0);
        QCOMPARE(m.state().movieName, QStringLiteral("n0"));
        QVERIFY(hiddenAndUnwired(c->buttonNext) && hiddenAndUnwired(c->buttonPrev));
        QCOMPARE(m.requestsTo("/videobank/videogreetings/thumbs/n0.jpg").size(), 1);
        c->btnDelete->tap();
        c->btn_areyousure_yes->tap();
        QTRY_COMPARE(m.requestsTo("/deletevids/").size(), 1);
        // lists() gives the record id and the movie id the same text, hence n0 in both fields. The
        // delete has to name the entry of the new list and not one the old list had.
        QCOMPARE(m.requestsTo("/deletevids/").first().formValue("recid"), QStringLiteral("n0"));
        QCOMPARE(m.requestsTo("/deletevids/").first().formValue("videoid"), QStringLiteral("n0"));
    }

    void anEntryWithoutIdsIsNeitherPlayedNorDeleted()
    {
        Cloud m;
        auto* c = m.c;
        m.list = { 200, form(lists("")) };
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        QTRY_VERIFY(c->btnDelete->wired() && c->cdatesHolder());
        QCOMPARE(m.state().cloudVideoList.size(), 1);
        QVERIFY(shownAndWired(c->btnPreview, QStringLiteral("onPreviewClickStreaming")));

        // The play button is live even for this entry; it is the tap that starts nothing, so
        // neither the connecting message nor Stop appears.
        c->btnPreview->tap();
        QVERIFY(!c->statusmsg_connectingtocloud->shown() && !c->btnStop->shown());
        c->btnDelete->tap();
        c->btn_areyousure_yes->tap();
        QVERIFY(m.app.server.barrier());
        // The absence is checked at both ends: this counts what the app's network object was asked
        // for, the next check what the server received.
        QCOMPARE(m.app.network.madeTo("/deletevids/"), 0);
        // With an empty record id, the name of the video would begin at the dot.
        QVERIFY(m.requestsTo("/videobank/videogreetings/.777.flv").isEmpty());
        QVERIFY(shownAndWired(c->btnDelete, QStringLiteral("onBtnDeleteClick")));
    }

    void aKeyBeforeAnySendEndsTheAppAtTheListAnswer()
    {
        Cloud m;
        auto* c = m.c;
        c->topmenuView->tap();
        // The key sets shutdownApp at once, but the test can still go on to request the list; the
        // quit is expected after that.
        emit m.app.appEvents.keyDown();
        QCOMPARE(m.app.shell.state()->shutdownApp(), 1);
        c->btnSharecloud->tap();
        QTRY_VERIFY(m.quits() > 0);
        // The app ends before the first entry is laid out, so no thumbnail is requested.
        QVERIFY(m.requestsTo("/videobank/").isEmpty());
    }

    void withAndWithoutAThumbnail_data()
    {
        QTest::addColumn<QSize>("size"); // empty: no thumbnail on the server
        QTest::addColumn<bool>("garbage"); // a file that is not a picture
        // The factor depends on the shape: 160 x 106 at 1.5 gives 240 x 159, and 68 x 120 at 2.6
        // gives about 177 x 312. A square counts as portrait. 0.0 marks the rows without a usable
        // picture.
        QTest::addColumn<qreal>("scale");
        QTest::newRow("landscape") << QSize(160, 106) << false << 1.5;
        QTest::newRow("portrait") << QSize(68, 120) << false << 2.6;
        QTest::newRow("square") << QSize(120, 120) << false << 2.6;
        QTest::newRow("missing") << QSize() << false << 0.0;
        QTest::newRow("not a picture") << QSize() << true << 0.0;
    }

    void withAndWithoutAThumbnail()
    {
        QFETCH(QSize, size);
        QFETCH(bool, garbage);
        QFETCH(qreal, scale);
        Cloud m;
        auto* c = m.c;
        if (size.isValid())
            m.thumb("r1", size);
        // The transfer succeeds with status 200 and only the decoding fails; the entry has to look
        // the same as with a missing file.
        if (garbage)
            m.replies.insert("/videobank/videogreetings/thumbs/r1.jpg", { 200, "not a jpeg" });
        QVERIFY(m.openCloud(2));
        m.state().movieName.clear();
        c->buttonNext->tap();
        QVERIFY(m.onShow(1));

        QVERIFY(shownAndWired(c->btnPreview, "onPreviewClickStreaming"));
        QVERIFY(shownAndWired(c->btnSendTo999, "onShareClick"));
        QVERIFY(shownAndWired(c->checkboxNotify0, "doCheckbox0Button"));
        QVERIFY(shownAndWired(c->buttonPrev, "onClickPrevButton"));
        // Entry 1 is the last of two, so there is a Previous and no Next.
        QVERIFY(hiddenAndUnwired(c->buttonNext));
        QVERIFY(c->previewBack2->shown());
        auto* date = c->cdatesHolder();
        auto* count = c->vcountHolder();
        QVERIFY(date && count);
        QCOMPARE(QPointF(date->x(), date->y()), QPointF(20, 3));
        QCOMPARE(QPointF(count->x(), count->y()), QPointF(310, 3));
        auto* panel = c->previewBack;
        if (scale > 0) {
            QVERIFY(panel->shown());
            // The panel keeps the picture in its own size and enlarges it by its scale alone.
            QCOMPARE(panel->imageSize(), size);
            QCOMPARE(panel->scale(), scale);
            QCOMPARE(QPointF(panel->x(), panel->y()), QPointF(0, 0));
            // Both text holders exist with and without a picture; with one, their text is left
            // empty.
            QCOMPARE(date->text(), QString());
            QCOMPARE(count->text(), QString());
        } else {
            QVERIFY(!panel->shown());
            QVERIFY(!panel->hasImage());
            // A missing picture is not announced with a message: the date and the count take its
            // place.
            QVERIFY(!c->msg_nothumbnail->shown());
            QCOMPARE(date->text(), QStringLiteral("Mar 2, 2025 3:05 AM PT"));
            QCOMPARE(count->text(), QStringLiteral("Viewed 11 times"));
        }
    }

    void viewedOnceHasNoSingular()
    {
        Cloud m;
        QVERIFY(m.openCloud(1));
        // The text is filled in only once the thumbnail has failed to load, so the holder alone is
        // not enough to wait for.
        QTRY_VERIFY(m.c->vcountHolder() && !m.c->vcountHolder()->text().isEmpty());
        // The wording is fixed and only the number changes, so a count of 1 reads "1 times" as
        // well.
        QCOMPARE(m.c->vcountHolder()->text(), QStringLiteral("Viewed 1 times"));
    }

    void arrows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("position");
        // Each position in lists of one to three entries, six rows in all, which covers a first, a
        // middle, a last and an only entry.
        for (int count = 1; count <= 3; ++count) {
            for (int position = 0; position < count; ++position)
                QTest::addRow("%d entries, at %d", count, position) << count << position;
        }
    }

    void arrows()
    {
        QFETCH(int, count);
        QFETCH(int, position);
        Cloud m;
        auto* c = m.c;
        QVERIFY(m.openCloud(count));
        QVERIFY(m.onShow(0));
        for (int i = 1; i <= position; ++i) {
            c->buttonNext->tap();
            QVERIFY(m.onShow(i));
        }
        // Previous needs an entry before this one and Next needs one after it. At position 1 of 3
        // both are there; in a list of one entry, neither.
        QTRY_COMPARE(c->buttonPrev->shown(), position > 0);
        QCOMPARE(c->buttonPrev->wired(), position > 0);
        QCOMPARE(c->buttonNext->shown(), position + 1 < count);
        QCOMPARE(c->buttonNext->wired(), position + 1 < count);
        // Back to the start with Previous: each step shows its neighbour.
        for (int i = position - 1; i >= 0; --i) {
            c->buttonPrev->tap();
            QVERIFY(m.onShow(i));
        }
        QTRY_VERIFY(!c->buttonPrev->shown());
        // One advert request for each step, with `position` steps out and as many back: 4 for
        // position 2. A banner picture would add to the count, so none is requested here.
        QCOMPARE(m.requestsTo("/adverts/").size(), 2 * position);
    }

    void rapidNextNeverLeavesTheList()
    {
        Cloud m;
        auto* c = m.c;
        QVERIFY(m.openCloud(3));
        // Ten taps without a wait, far more than the two steps a list of three allows. The
        // position is checked after each one, since a passing excursion would be lost in a check
        // at the end.
        for (int i = 0; i < 10; ++i) {
            c->buttonNext->tap();
            QVERIFY(m.state().currentThumb >= 0 && m.state().currentThumb < 3);
        }
        QVERIFY(m.onShow(2));
        // The surplus taps request nothing: one thumbnail for each of the three entries.
        QTRY_COMPARE(m.requestsTo("/videobank/videogreetings/thumbs/").size(), 3);
        for (int i = 0; i < 10; ++i)
            c->buttonPrev->tap();
        QVERIFY(m.onShow(0));
        QCOMPARE(m.state().currentThumb, 0);
    }

    void aStaleThumbnailIsDropped()
    {
        Cloud m;
        auto* c = m.c;
        m.thumb("r1", { 160, 106 }, Qt::red);
        m.thumb("r2", { 160, 106 }, Qt::green);
        // Replaces the plain file answer for r1 by a held one that still sends the red picture, so
        // it arrives after the green one of r2.
        m.replies.insert("/videobank/videogreetings/thumbs/r1.jpg",
            { 200, {}, {}, Reply::Mode::Hold,
                QDir(m.media.path()).filePath("videobank/videogreetings/thumbs/r1.jpg") });
        QVERIFY(m.openCloud(3));
        c->buttonNext->tap();
        // The request for r1 has to be under way before the second Next, or there would be no
        // outdated thumbnail to drop.
        QTRY_COMPARE(m.requestsTo("/videobank/videogreetings/thumbs/r1").size(), 1);
        c->buttonNext->tap();
        QVERIFY(m.onShow(2));
        QTRY_VERIFY(c->previewBack->hasImage());
        m.app.server.releaseHeld();
        // Every reply is gone once its completion has run.
        QTRY_VERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        QCOMPARE(m.state().movieName, QStringLiteral("m2"));
        QCOMPARE(m.state().currentThumb, 2);
        // Near the middle of the 160 x 106 picture. JPEG does not keep colours exactly, so the
        // test asks for mostly green instead of an exact value.
        const QColor shown = c->previewBack->image().pixelColor(80, 50);
        QVERIFY2(shown.green() > 200 && shown.red() < 60, qPrintable(shown.name()));
    }

    void aThumbnailOfAPageLeftIsNotShownOnReturn()
    {
        Cloud m;
        auto* c = m.c;
        m.thumb("r0", { 160, 106 });
        m.replies.insert("/videobank/videogreetings/thumbs/r0.jpg",
            { 200, {}, {}, Reply::Mode::Hold,
                QDir(m.media.path()).filePath("videobank/videogreetings/thumbs/r0.jpg") });
        m.list = { 200, listAnswer(2) };
        c->topmenuView->tap();
        c->btnSharecloud->tap();
        QTRY_COMPARE(m.requestsTo("/videobank/videogreetings/thumbs/r0").size(), 1);
        // Leaving and coming back ends on the same page again, so it is not enough for a late
        // thumbnail to find that page open: it belongs to the earlier visit and has to be dropped.
        c->topmenuRecord->tap();
        c->topmenuView->tap();
        m.app.server.releaseHeld();
        QTRY_VERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        QVERIFY(!c->previewBack->shown() && !c->previewBack->hasImage());
        // The return starts at the choice of source, so nothing of the entry may be left on the
        // page.
        QVERIFY(!c->cdatesHolder() && !c->btnDelete->shown() && !c->buttonNext->shown());
        QVERIFY(c->btnSharecloud->shown());
    }

    void imageLoads_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QSize>("loaded"); // empty: the load fails
        QImage picture(300, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QTest::newRow("PNG") << Reply { 200, png, "image/png" } << QSize(300, 20);
        // The body is a valid picture, so it is the status alone that makes this load fail.
        QTest::newRow("HTTP error status") << Reply { 404, png, "image/png" } << QSize();
        QTest::newRow("not a picture") << Reply { 200, "<html>", "text/html" } << QSize();
        // The picture itself is within the cap, as the first row shows. The 4096 zero bytes added
        // to it take the body over 4096.
        QTest::newRow("larger than the cap")
            << Reply { 200, png + QByteArray(4096, '\0'), "image/png" } << QSize();
        QTest::newRow("stalled past the timeout")
            << Reply { 200, png, "image/png", Reply::Mode::Stall } << QSize();
        QTest::newRow("broken off")
            << Reply { 200, png, "image/png", Reply::Mode::ResetInBody } << QSize();
    }

    void imageLoads()
    {
        QFETCH(Reply, reply);
        QFETCH(QSize, loaded);
        LoopbackServer server;
        server.setReply(reply);
        QNetworkAccessManager network;
        // A timeout of 300 ms keeps the stalled row short, well inside the five seconds
        // QTRY_VERIFY waits by default; 4096 is the cap on the size of a body.
        const ImageLoader images(network, 300, 4096);
        QObject context;
        // Empty until one of the two callbacks runs, so a load that never reports differs from one
        // that fails, which stores an invalid QSize.
        std::optional<QSize> result;
        images.load({ QUrl(server.baseUrl() + "/a.png"), &context,
            [&](const QImage& image) { result = image.size(); }, {}, [&] { result = QSize(); } });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, loaded);
    }

    void idsArePercentEncodedInTheThumbnailAddress()
    {
        Cloud m;
        // Unencoded, the slash would add a path level, the question mark would start a query and
        // the hash would cut off the rest as a fragment. The percent sign has to be encoded too,
        // so that it is not read as the start of an escape.
        m.list = { 200, form(lists("a/b?c#d %")) };
        m.c->topmenuView->tap();
        m.c->btnSharecloud->tap();
        QTRY_COMPARE(m.requestsTo("/videobank/videogreetings/thumbs/").size(), 1);
        // Compares the raw request target, where the escapes are still visible: the slash as %2F,
        // the space as %20 and the percent sign as %25.
        QCOMPARE(m.requestsTo("/videobank/videogreetings/thumbs/").first().target,
            QByteArray("/videobank/videogreetings/thumbs/a%2Fb%3Fc%23d%20%25.jpg"));
    }
};

QTEST_MAIN(TestCloudList)
#include "tst_cloudlist.moc"
