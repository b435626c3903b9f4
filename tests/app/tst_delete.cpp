/*
 * Tests deleting a cloud video from the confirmation box to the entry shown afterwards. Each test
 * opens a cloud page of its own with a given number of entries, taps the controls as a user would,
 * and then checks both the requests the fixture's server received and the app's list and page. The
 * reply to the delete can be made to fail or be held back, which shows what the app does when the
 * answer is bad or comes after the user has moved on.
 */
#include "cloudfixture.h"
#include "support/failurereplies.h"

#include <QNetworkReply>

class TestDelete : public QObject
{
    Q_OBJECT

private:
    // Gives true only if Delete opened the box and Yes closed it. It does not wait for the
    // request, so callers must wait for its effect themselves.
    static bool confirmDelete(Cloud& m)
    {
        m.c->btnDelete->tap();
        if (!m.c->statusmsg_areyousure->shown())
            return false;
        m.c->btn_areyousure_yes->tap();
        return !m.c->statusmsg_areyousure->shown();
    }

    static bool boxOpen(const MainControls* c)
    {
        // The message, the cover behind it and both wired buttons must be there together.
        return c->statusmsg_areyousure->shown() && c->statusBg_main->shown()
            && shownAndWired(c->btn_areyousure_yes, "onBtnDeleteConfirm")
            && shownAndWired(c->btn_areyousure_no, "onBtnDeleteCancel");
    }

    static bool boxClosed(const MainControls* c)
    {
        // This is stricter than "not open": a box left half up, say with its cover still shown, is
        // neither open nor closed.
        return !c->statusmsg_areyousure->shown() && !c->statusBg_main->shown()
            && hiddenAndUnwired(c->btn_areyousure_yes) && hiddenAndUnwired(c->btn_areyousure_no);
    }

private slots:
    void deleteAndTheEntryShownNext_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("next"); // -1: no videos left
        QTest::addColumn<QString>("nextMovie");
        QTest::newRow("the only entry") << 1 << 0 << -1 << "";
        QTest::newRow("first of three") << 3 << 0 << 0 << "m1";
        QTest::newRow("middle of three") << 3 << 1 << 1 << "m2";
        // The entry after the deleted one takes over its index. When the last is deleted there is
        // none, so the index steps back: of m0, m1, m2 the loss of m2 leaves m1 at index 1.
        QTest::newRow("last of three") << 3 << 2 << 1 << "m1";
        QTest::newRow("first of two") << 2 << 0 << 0 << "m1";
        QTest::newRow("second of two") << 2 << 1 << 0 << "m0";
    }

    void deleteAndTheEntryShownNext()
    {
        QFETCH(int, count);
        QFETCH(int, position);
        QFETCH(int, next);
        QFETCH(QString, nextMovie);
        Cloud m;
        auto* c = m.c;
        QVERIFY(m.openCloud(count));
        // Each tap waits until its entry is on show, so the delete below acts on the entry at the
        // wanted position.
        for (int i = 1; i <= position; ++i) {
            c->buttonNext->tap();
            QVERIFY(m.onShow(i));
        }
        // Counted first, so that requests made while stepping through the entries are not taken
        // for the one that follows the delete.
        const auto advertsBefore = m.requestsTo("/adverts/").size();
        QVERIFY(confirmDelete(m));
        QVERIFY(boxClosed(c));
        QTRY_COMPARE(m.requestsTo("/deletevids/").size(), 1);
        const auto request = m.requestsTo("/deletevids/").first();
        QCOMPARE(request.formValue("senderid"), QStringLiteral("77"));
        // The request must name the record and the movie of the same entry: position 1 gives r1
        // and m1.
        QCOMPARE(request.formValue("recid"), QStringLiteral("r%1").arg(position));
        QCOMPARE(request.formValue("videoid"), QStringLiteral("m%1").arg(position));

        // A reference to the app's own list, not a copy, so that the waits below see it shrink.
        const auto& list = m.state().cloudVideoList;
        QTRY_COMPARE(list.size(), count - 1);
        QVERIFY(!list.movieIDArray.contains(QStringLiteral("m%1").arg(position)));
        // The page reads these lists by one shared index, so an entry must leave all of them
        // together or later dates and counts would belong to other videos.
        for (auto* items : { &list.orientsArray, &list.cdatesArray, &list.vcountArray,
                 &list.thumbsizeArray, &list.vidsArray })
            QCOMPARE(items->size(), count - 1);
        QTRY_COMPARE(m.requestsTo("/adverts/").size(), advertsBefore + 1);
        // With no entries left the page must show its empty message and take back the preview and
        // every button that acts on an entry.
        if (next < 0) {
            QTRY_VERIFY(c->novideosaved2->shown());
            QVERIFY(!c->previewBack->shown() && !c->previewBack->hasImage());
            QVERIFY(!c->cdatesHolder() && !c->vcountHolder());
            for (auto* control : { c->btnPreview, c->btnSendTo999, c->btnDelete, c->buttonPrev,
                     c->buttonNext, c->checkboxNotify0 })
                QVERIFY2(hiddenAndUnwired(control), qPrintable(control->objectName()));
            return;
        }
        QTRY_COMPARE(m.state().movieName, nextMovie);
        QCOMPARE(m.state().currentThumb, next);
        // The date and count shown belong to the entry now on show.
        const int original = nextMovie.mid(1).toInt();
        QTRY_VERIFY(m.c->cdatesHolder());
        // The expected texts follow from the entry's original number, not its new index: m2 at
        // index 1 must read Mar 3 and 21 views.
        QCOMPARE(m.c->cdatesHolder()->text(),
            QStringLiteral("Mar %1, 2025 3:05 AM PT").arg(original + 1));
        QCOMPARE(
            m.c->vcountHolder()->text(), QStringLiteral("Viewed %1 times").arg(original * 10 + 1));
    }

    void aFailedDeleteKeepsTheEntry_data()
    {
        QTest::addColumn<Reply>("reply");
        // The media files come from the same server, so it is there to fail, not to refuse;
        // an HTML page instead of the answer is a case of its own.
        for (const auto& failure : failureReplies("")) {
            if (!failure.refused && !failure.answered)
                QTest::newRow(failure.name) << failure.reply;
        }
    }

    void aFailedDeleteKeepsTheEntry()
    {
        // The app reports the failed request as a warning, which this case expects.
        allowAppWarnings(QRegularExpression(QStringLiteral("^/deletevids/ failed")));
        QFETCH(Reply, reply);
        Cloud m;
        QVERIFY(m.openCloud(2));
        m.deleted = reply;
        // After a failure the app asks for the entry's thumbnail again. One request more than this
        // count is the sign that the failure was handled, without which the checks below could
        // pass too early.
        const auto thumbs = m.requestsTo("/videobank/videogreetings/thumbs/").size();
        QVERIFY(confirmDelete(m));
        // A stalled answer fails after the fixture's request timeout of 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(
            m.requestsTo("/videobank/videogreetings/thumbs/").size(), thumbs + 1, 10000);
        QVERIFY(m.onShow(0));
        QCOMPARE(m.state().cloudVideoList.size(), 2);
        // Adverts are asked for only after a delete that went through, and opening the page makes
        // no such request.
        QVERIFY(m.requestsTo("/adverts/").isEmpty());
        QVERIFY(!m.c->statusmsg_offline->shown());
    }

    void aCompletionAfterMovingOnRemovesTheEntryItNamed()
    {
        Cloud m;
        auto* c = m.c;
        QVERIFY(m.openCloud(3));
        // The held reply keeps the delete under way until releaseHeld(), which leaves time to move
        // to another entry.
        m.deleted = { 200, "", {}, Reply::Mode::Hold };
        QVERIFY(confirmDelete(m));
        QTRY_COMPARE(m.requestsTo("/deletevids/").size(), 1);
        c->buttonNext->tap();
        QVERIFY(m.onShow(1));
        m.app.server.releaseHeld();
        QTRY_COMPARE(m.state().cloudVideoList.size(), 2);
        // The delete named m0, so m0 must go even though m1 was on show when the answer came.
        QCOMPARE(m.state().cloudVideoList.movieIDArray, QStringList({ "m1", "m2" }));
        // m1 stays on show, now at index 0.
        QTRY_VERIFY(m.state().currentThumb == 0 && c->btnDelete->wired());
        QCOMPARE(m.state().movieName, QStringLiteral("m1"));
    }

    void aCompletionOnAnotherPageChangesOnlyTheList()
    {
        Cloud m;
        auto* c = m.c;
        QVERIFY(m.openCloud(2));
        m.deleted = { 200, "", {}, Reply::Mode::Hold };
        QVERIFY(confirmDelete(m));
        QTRY_COMPARE(m.requestsTo("/deletevids/").size(), 1);
        // The user leaves for the record page while the delete is still unanswered.
        c->topmenuRecord->tap();
        m.app.server.releaseHeld();
        QTRY_COMPARE(m.state().cloudVideoList.size(), 1);
        QCOMPARE(m.state().onPickerPage, 0);
        // The late answer may shorten the list but must not bring controls of the picker page
        // back.
        QVERIFY(!c->previewBack2->shown() && !c->btnDelete->shown());
        QVERIFY(c->btnMainRecord2->shown());
    }

    void theBoxClosesWithoutDeleting_data()
    {
        QTest::addColumn<QString>("action");
        // Each action is the object name of a control, which the test looks up under the control
        // set.
        QTest::newRow("cancel") << "btn_areyousure_no";
        QTest::newRow("next") << "buttonNext";
        QTest::newRow("previous") << "buttonPrev";
        QTest::newRow("play") << "btnPreview";
        QTest::newRow("send") << "btnSendTo999";
        QTest::newRow("record page") << "topmenuRecord";
    }

    void theBoxClosesWithoutDeleting()
    {
        QFETCH(QString, action);
        Cloud m;
        auto* c = m.c;
        QVERIFY(m.openCloud(3));
        // Starting on the middle of three entries gives both Next and Previous somewhere to go.
        c->buttonNext->tap();
        QVERIFY(m.onShow(1));
        c->btnDelete->tap();
        QVERIFY(boxOpen(c));
        auto* control = c->findChild<Control*>(action);
        // The control must still be wired with the box open; a tap on an unwired one would do
        // nothing and prove nothing.
        QVERIFY(control && control->wired());
        control->tap();
        QVERIFY(boxClosed(c));
        QVERIFY(m.requestsTo("/deletevids/").isEmpty());
        QCOMPARE(m.state().cloudVideoList.size(), 3);
    }

    void deleteWithNoCloudEntryOnShowDoesNothing()
    {
        Cloud m;
        auto* c = m.c;
        QVERIFY(m.openCloud(2));
        // A local clip on the picker page: delete is offered, but no cloud entry is on show.
        m.state()._videoIDNewest = QStringLiteral("file:///nowhere/abcdefgh.mp4");
        c->topmenuView->tap();
        // Delete is wired here just as for a cloud entry, so it is the handler that must notice
        // there is nothing to delete.
        QVERIFY(shownAndWired(c->btnDelete, "onBtnDeleteClick"));
        QVERIFY(confirmDelete(m));
        // A request would be under way at once.
        QVERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        QVERIFY(m.requestsTo("/deletevids/").isEmpty());
        QCOMPARE(m.state().cloudVideoList.size(), 2);
    }
};

QTEST_MAIN(TestDelete)
#include "tst_delete.moc"
