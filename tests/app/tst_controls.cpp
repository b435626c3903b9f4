/*
 * Checks how a Control turns wiring, visibility and the enabled flag into handler calls and a
 * highlight, and how RichText passes links on. No window or server is needed: the tests call
 * tap(), pointerEnter() and openLink() directly. init() fills a table with two handlers that write
 * their own names to a shared log, so a test reads from the log which handler ran and how often.
 */
#include "controls/control.h"
#include "controls/handlers.h"
#include "controls/richtext.h"
#include "support/appwarnings.h"

#include <QSignalSpy>
#include <QTest>

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so no call logged by one row
    // can count in the next.
    void init()
    {
        failOnAppWarnings();
        m_handlers = Handlers();
        m_calls.clear();
        for (const auto* name : { "onA", "onB" }) {
            const auto handler = QString::fromLatin1(name);
            // The name is captured by value because the loop's variable is gone by the time a tap
            // runs the closure.
            m_handlers.add(handler, [this, handler] { m_calls.append(handler); });
        }
    }

    void wiringTheSameHandlerAgainChangesNothing()
    {
        Control button(QStringLiteral("btn"), m_handlers, nullptr);
        QSignalSpy wiring(&button, &Control::wiringChanged);
        button.wire(QStringLiteral("onA"));
        button.wire(QStringLiteral("onA"));
        // The second wire() must not signal again; a count of 2 would mean that listeners are told
        // of a change that did not happen.
        QCOMPARE(wiring.count(), 1);
        button.tap();
        QCOMPARE(m_calls, QStringList { QStringLiteral("onA") });
    }

    void unwireByNameRemovesOnlyThatHandler()
    {
        Control button(QStringLiteral("btn"), m_handlers, nullptr);
        button.wire(QStringLiteral("onA"));
        // A name other than the wired one leaves the wiring alone, so code can take back its own
        // handler without removing one that has since replaced it.
        button.unwire(QStringLiteral("onB"));
        QCOMPARE(button.handlerName(), QStringLiteral("onA"));
        button.unwire(QStringLiteral("onA"));
        QVERIFY(!button.wired());
        button.tap();
        QVERIFY(m_calls.isEmpty());
    }

    void wiringAnotherHandlerReplacesTheFirst()
    {
        Control button(QStringLiteral("btn"), m_handlers, nullptr);
        button.wire(QStringLiteral("onA"));
        button.wire(QStringLiteral("onB"));
        button.tap();
        QCOMPARE(m_calls, QStringList { QStringLiteral("onB") });
    }

    // The first row meets all three conditions; each other row drops exactly one, so a failure
    // points at the condition that was ignored.
    void tapsReachOnlyShownEnabledWiredControls_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("wired");
        QTest::addColumn<bool>("handled");
        QTest::newRow("shown+enabled+wired") << true << true << true << true;
        QTest::newRow("hidden") << false << true << true << false;
        QTest::newRow("disabled") << true << false << true << false;
        QTest::newRow("unwired") << true << true << false << false;
    }

    void tapsReachOnlyShownEnabledWiredControls()
    {
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        QFETCH(bool, wired);
        QFETCH(bool, handled);
        Control button(QStringLiteral("btn"), m_handlers, nullptr);
        button.setShown(shown);
        button.setEnabled(enabled);
        if (wired)
            button.wire(QStringLiteral("onA"));
        button.tap();
        QCOMPARE(m_calls.size(), handled ? 1 : 0);
    }

    void highlightIsLiveExactlyWhileWired()
    {
        Control button(QStringLiteral("btn"), m_handlers, nullptr);
        button.pointerEnter();
        QVERIFY(!button.highlighted());

        button.wire(QStringLiteral("onA"));
        button.pointerEnter();
        QVERIFY(button.highlighted());
        button.pointerLeave();
        QVERIFY(!button.highlighted());

        // Unwiring under the pointer drops the highlight at once.
        button.pointerEnter();
        button.unwire();
        QVERIFY(!button.highlighted());
        button.pointerEnter();
        QVERIFY(!button.highlighted());
    }

    void handlerMayDestroyTheTableItCameFrom()
    {
        // A back button's handler ends the screen that owns the table; the tap must
        // not run on in the freed closure.
        auto table = std::make_unique<Handlers>();
        QString captured = QStringLiteral("still here");
        QString seen;
        // The string is captured by copy and so lives inside the closure. Reading it after the
        // reset works only if the tap keeps the closure alive until it returns.
        table->add(QStringLiteral("onEnd"), [&table, &seen, captured] {
            table.reset();
            seen = captured;
        });
        Control button(QStringLiteral("btn"), *table, nullptr);
        button.wire(QStringLiteral("onEnd"));
        button.tap();
        QVERIFY(!table);
        QCOMPARE(seen, captured);
    }

    void richTextForwardsLinksOnlyWhileShown()
    {
        RichText text(QStringLiteral("htm_x"), m_handlers, nullptr);
        QList<QUrl> opened;
        text.setLinkHandler([&opened](const QUrl& url) { opened.append(url); });
        text.openLink(QStringLiteral("http://127.0.0.1/?p=3"));
        text.hide();
        text.openLink(QStringLiteral("http://127.0.0.1/?p=4"));
        // The link with p=4 was opened after hide() and must not be in the list, neither dropped
        // in late nor queued.
        QCOMPARE(opened, QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1/?p=3")) });
    }

private:
    // The tests build their controls on this table as locals, so these are gone before init()
    // replaces it.
    Handlers m_handlers;
    QStringList m_calls;
};

QTEST_GUILESS_MAIN(TestControls)
#include "tst_controls.moc"
