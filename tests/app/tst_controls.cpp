/*
 * Tests how a Control handles wiring, taps, the highlight and its change signals, and how RichText
 * passes on links. Before each test the handler table is rebuilt with two handlers that append
 * their own names to a shared list, so a test taps a control and then compares that list with the
 * calls it expects. The signal test is driven by rows that carry the change and its reverse as
 * functions.
 */
#include "controls/control.h"
#include "controls/handlers.h"
#include "controls/richtext.h"
#include "support/appwarnings.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

using Step = std::function<void(Control&)>;
// Test columns and QFETCH pass values through QVariant, which needs the function type to be
// declared.
Q_DECLARE_METATYPE(Step)

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        failOnAppWarnings();
        // Qt Test runs every function and row on the same object, so handlers and recorded calls
        // of the test before must be dropped here.
        m_handlers = Handlers();
        m_calls.clear();
        for (const auto* name : { "onA", "onB" }) {
            const auto handler = QString::fromLatin1(name);
            // The name is captured by value because the closure runs long after this loop variable
            // is gone.
            m_handlers.add(handler, [this, handler] { m_calls.append(handler); });
        }
    }

    void wiringTheSameHandlerAgainChangesNothing()
    {
        Control button(QStringLiteral("btn"), m_handlers, nullptr);
        // The spy is attached before the first wire() so that it counts both calls; only the first
        // is a change.
        QSignalSpy wiring(&button, &Control::wiringChanged);
        button.wire(QStringLiteral("onA"));
        button.wire(QStringLiteral("onA"));
        QCOMPARE(wiring.count(), 1);
        button.tap();
        QCOMPARE(m_calls, QStringList { QStringLiteral("onA") });
    }

    void unwireByNameRemovesOnlyThatHandler()
    {
        Control button(QStringLiteral("btn"), m_handlers, nullptr);
        button.wire(QStringLiteral("onA"));
        // Naming a handler that is not the wired one must leave the wiring alone.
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
        // A control keeps one handler, not a list, so the tap below records onB and nothing of
        // onA.
        button.wire(QStringLiteral("onB"));
        button.tap();
        QCOMPARE(m_calls, QStringList { QStringLiteral("onB") });
    }

    void tapsReachOnlyShownEnabledWiredControls_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("wired");
        QTest::addColumn<bool>("handled");
        // The first row meets all three conditions. Each later row takes away exactly one, so a
        // failure names the condition that was not honoured.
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
        // With nothing wired, the pointer coming in must not light the control.
        button.pointerEnter();
        QVERIFY(!button.highlighted());

        button.wire(QStringLiteral("onA"));
        // The pointer enters again after wiring; the test makes no claim about a control that is
        // wired under a resting pointer.
        button.pointerEnter();
        QVERIFY(button.highlighted());
        button.pointerLeave();
        QVERIFY(!button.highlighted());

        // Unwiring under the pointer drops the highlight at once.
        button.pointerEnter();
        // Without a name, unwire() drops whichever handler is wired.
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
        // The closure owns a copy of the string and reads it only after destroying the table. That
        // works only if the tap keeps the function alive by itself while it runs.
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

    // The view rebinds on each of these signals: a change emits its own signal once and
    // no other, and setting the value a control already has emits nothing.
    void stateSignalsFireOncePerRealChange_data()
    {
        // The signature must be spelled as in the test's list of names, because the expected
        // counts are found by comparing the two texts.
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<Step>("change");
        QTest::addColumn<Step>("back");
        const auto text = QStringLiteral("Send");
        QTest::newRow("hide") << QByteArray("shownChanged()") << Step([](Control& c) { c.hide(); })
                              << Step([](Control& c) { c.show(); });
        QTest::newRow("setShown") << QByteArray("shownChanged()")
                                  << Step([](Control& c) { c.setShown(false); })
                                  << Step([](Control& c) { c.setShown(true); });
        QTest::newRow("enabled") << QByteArray("enabledChanged()")
                                 << Step([](Control& c) { c.setEnabled(false); })
                                 << Step([](Control& c) { c.setEnabled(true); });
        // The text is captured by value, since the step runs after this data function has
        // returned.
        QTest::newRow("text") << QByteArray("textChanged()")
                              << Step([text](Control& c) { c.setText(text); })
                              << Step([](Control& c) { c.setText(QString()); });
        QTest::newRow("x") << QByteArray("positionChanged()")
                           << Step([](Control& c) { c.setX(12.5); })
                           << Step([](Control& c) { c.setX(0); });
        QTest::newRow("y") << QByteArray("positionChanged()")
                           << Step([](Control& c) { c.setY(-3); })
                           << Step([](Control& c) { c.setY(0); });
        // Both axes change in one call, and that must give one positionChanged, not one for each
        // axis.
        QTest::newRow("moveTo both")
            << QByteArray("positionChanged()") << Step([](Control& c) { c.moveTo(40, 80); })
            << Step([](Control& c) { c.moveTo(0, 0); });
        // Here x stays at 0 and only y changes, which still counts as one change of position.
        QTest::newRow("moveTo one axis")
            << QByteArray("positionChanged()") << Step([](Control& c) { c.moveTo(0, 80); })
            << Step([](Control& c) { c.moveTo(0, 0); });
    }

    void stateSignalsFireOncePerRealChange()
    {
        QFETCH(QByteArray, signal);
        QFETCH(Step, change);
        QFETCH(Step, back);
        Control control(QStringLiteral("btn"), m_handlers, nullptr);
        const QList<QByteArray> names { "shownChanged()", "enabledChanged()", "textChanged()",
            "positionChanged()" };
        // For a name outside the list, expect() would ask for zeros everywhere and the failure
        // would not point at the misspelled row.
        QVERIFY(names.contains(signal));
        // A QSignalSpy can be neither copied nor moved, so the vector holds pointers to them.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // The "2" is the mark the SIGNAL() macro puts before a signature, and the spy's text
        // constructor needs it.
        for (const auto& name : names)
            spies.push_back(std::make_unique<QSignalSpy>(&control, "2" + name));
        // Counts in the order of `names`, so a failure shows which signal fired.
        const auto counts = [&spies] {
            QList<qsizetype> result;
            for (const auto& spy : spies)
                result.append(spy->count());
            return result;
        };
        // Only the row's own signal may reach n; for "textChanged()" and n = 1 the list is 0, 0,
        // 1, 0.
        const auto expect = [&names, &signal](qsizetype n) {
            QList<qsizetype> result;
            for (const auto& name : names)
                result.append(name == signal ? n : 0);
            return result;
        };

        // The six steps expect totals of 0, 1, 1, 2, 2 with the starting zero first: each step is
        // done a second time to show that an unchanged value stays silent.
        back(control); // the value a new control already has
        QCOMPARE(counts(), expect(0));
        change(control);
        QCOMPARE(counts(), expect(1));
        change(control);
        QCOMPARE(counts(), expect(1));
        back(control);
        QCOMPARE(counts(), expect(2));
        back(control);
        QCOMPARE(counts(), expect(2));
    }

    void richTextForwardsLinksOnlyWhileShown()
    {
        RichText text(QStringLiteral("htm_x"), m_handlers, nullptr);
        QList<QUrl> opened;
        // The handler refers to the local list, which outlives every link opened in this test.
        text.setLinkHandler([&opened](const QUrl& url) { opened.append(url); });
        text.openLink(QStringLiteral("http://127.0.0.1/?p=3"));
        text.hide();
        // This link has another query value, so if it got through while hidden it would show in
        // the list by itself.
        text.openLink(QStringLiteral("http://127.0.0.1/?p=4"));
        QCOMPARE(opened, QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1/?p=3")) });
    }

private:
    Handlers m_handlers;
    // Names of the handlers that ran, in the order of the calls.
    QStringList m_calls;
};

QTEST_GUILESS_MAIN(TestControls)
#include "tst_controls.moc"
