/*
 * Exercises the service client against a loopback HTTP server and checks the text helpers around
 * it with tables. A network case sets the server's reply first, then posts through send(); the
 * callbacks leave the result in m_outcome, which the case polls while the event loop runs. init()
 * renews the server, the context and the outcome before each case, but m_network lives as long as
 * the test object, so its counts only mean something as differences. The decoding, number and k
 * tables call their functions directly and send nothing.
 */
#include "service/formanswer.h"
#include "service/int32.h"
#include "service/kvalue.h"
#include "service/serviceclient.h"
#include "support/appwarnings.h"
#include "support/failurereplies.h"
#include "support/loopbackserver.h"
#include "support/recordingnetwork.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <optional>

using Pairs = QList<std::pair<QString, QString>>;
// addColumn() and QFETCH pass values through Qt's metatype system, so column types that Qt does
// not know have to be declared here.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(LoopbackServer::Reply)

namespace {

// What became of one request.
struct Outcome
{
    // Filled by the success callback only, so an answer with no items still differs from no answer
    // at all.
    std::optional<FormAnswer> answer;
    bool failed = false;
    // True for either end, so a case that waits on it must still check which one came.
    [[nodiscard]] bool done() const { return answer || failed; }
};

} // namespace

class TestService : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        failOnAppWarnings();
        // Answers to an earlier case's requests go to its context, which is gone.
        m_context = std::make_unique<QObject>();
        m_server = std::make_unique<LoopbackServer>();
        // A leftover answer would make done() true before the next request had ended.
        m_outcome = {};
    }

    void everyRequestCarriesAFreshK()
    {
        // Both requests carry the same path and form, which leaves k as the part expected to
        // differ.
        send(
            client(), QStringLiteral("/chk2/"), { { QStringLiteral("uid"), QStringLiteral("5") } });
        send(
            client(), QStringLiteral("/chk2/"), { { QStringLiteral("uid"), QStringLiteral("5") } });
        QTRY_COMPARE(m_server->requests().size(), 2);
        // k travels in the URL's query, apart from the form fields in the body.
        const auto k1 = m_server->requests()[0].query().queryItemValue(QStringLiteral("k"));
        const auto k2 = m_server->requests()[1].query().queryItemValue(QStringLiteral("k"));
        QVERIFY(!k1.isEmpty());
        QVERIFY(k1 != k2);
        for (const auto& request : m_server->requests()) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.path(), QByteArray("/chk2/"));
            QCOMPARE(request.headers.value("content-type"),
                QByteArray("application/x-www-form-urlencoded"));
        }
    }

    void formBodiesRoundTrip()
    {
        // The values hold characters with a meaning in form bodies: a bare + reads as a space, &
        // and = split items, and % starts an escape. The null QString comes back as an empty one,
        // which compares equal.
        const Pairs form { { QStringLiteral("email"), QStringLiteral("zoë+ann@example.com") },
            { QStringLiteral("username"), QStringLiteral("a&b=c 100% ünïcødé 🎥") },
            { QStringLiteral("empty"), QString() } };
        send(client(), QStringLiteral("/signup2/"), form);
        QTRY_COMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests()[0].form(), form);
    }

    void emptyFormIsStillAPost()
    {
        send(client(), QStringLiteral("/adverts/"), {});
        QTRY_COMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests()[0].method, QByteArray("POST"));
        QVERIFY(m_server->requests()[0].body.isEmpty());
    }

    void answersAreDecoded()
    {
        // The escapes C3 AB are the two UTF-8 bytes of one ë, and the plus stands for a space, so
        // the name reads back as "Zoë Q".
        m_server->setReply({ 200, "resultMsg=LOGIN_VALID&username=Zo%C3%AB+Q&uid=12" });
        send(client(), QStringLiteral("/login/"), {});
        QTRY_VERIFY(m_outcome.done());
        QVERIFY(m_outcome.answer);
        QCOMPARE(m_outcome.answer->text(QStringLiteral("username")), QStringLiteral("Zoë Q"));
        QCOMPARE(m_outcome.answer->value(QStringLiteral("resultMsg")),
            std::optional<QString>(QStringLiteral("LOGIN_VALID")));
    }

    void anAnswerOfExactlyTheCapIsRead()
    {
        // The cap counts the whole body: 2 bytes of "a=" plus MaxAnswerBytes - 2 make exactly
        // MaxAnswerBytes, which must still be accepted.
        m_server->setReply({ 200, "a=" + QByteArray(ServiceClient::MaxAnswerBytes - 2, 'x') });
        send(client(), QStringLiteral("/chk2/"), {});
        QTRY_VERIFY(m_outcome.done());
        QVERIFY(m_outcome.answer);
        QCOMPARE(
            m_outcome.answer->text(QStringLiteral("a")).size(), ServiceClient::MaxAnswerBytes - 2);
    }

    void failuresEndAsFailures_data()
    {
        QTest::addColumn<LoopbackServer::Reply>("reply");
        QTest::addColumn<bool>("refused");
        for (const auto& failure : failureReplies("resultMsg=ACCT_VALID&rectime=6"))
            QTest::newRow(failure.name) << failure.reply << failure.refused;
        // With "a=" this body is 12 bytes over the cap. It is well formed otherwise, so only its
        // size can make it fail.
        QTest::newRow("answer too large") << LoopbackServer::Reply { 200,
            "a=" + QByteArray(ServiceClient::MaxAnswerBytes + 10, 'x') }
                                          << false;
    }

    void failuresEndAsFailures()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^/chk2/ failed")));
        QFETCH(LoopbackServer::Reply, reply);
        QFETCH(bool, refused);
        m_server->setReply(reply);
        auto addresses = addressesFor(m_server->baseUrl());
        // The running server cannot refuse a connection, so these rows aim at a closed port and
        // the reply set above goes unused.
        if (refused)
            addresses.serviceBaseUrl
                = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackServer::closedPort());
        // Kept far below the ten seconds waited further down, so a reply that never completes ends
        // by this limit and not by the test's.
        addresses.requestTimeoutMs = 300;
        send(ServiceClient(m_network, addresses), QStringLiteral("/chk2/"), {});
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome.done(), 10000);
        QVERIFY(m_outcome.failed);
        QVERIFY(!m_outcome.answer);
    }

    void anAnswerForAGoneContextIsDropped()
    {
        m_server->setReply({ 200, "resultMsg=ACCT_VALID" });
        bool called = false;
        {
            // Destroyed at the closing brace, before the event loop is run again, so the answer
            // finds its context gone.
            QObject context;
            // Both the success and the failure callback set the flag: a dropped answer must not
            // turn into a failure report either.
            ServiceRequest request { QStringLiteral("/chk2/"), {}, &context,
                [&](const FormAnswer&) { called = true; }, {}, [&] { called = true; } };
            client().send(request);
        }
        // Losing the context drops the answer, not the request, which still reaches the server.
        QTRY_COMPARE(m_server->requests().size(), 1);
        // A second request that completes proves the first answer had its chance.
        send(client(), QStringLiteral("/chk2/"), {});
        QTRY_VERIFY(m_outcome.done());
        QVERIFY(!called);
    }

    void aRequestThatCannotBeBuiltIsNotSent()
    {
        allowAppWarnings(QRegularExpression(QStringLiteral("^request not sent: cannot build")));
        auto addresses = addressesFor(QStringLiteral("not a url at all"));
        // Earlier cases have used the same m_network, so only the difference from this count is
        // telling.
        const auto madeBefore = m_network.made().size();
        send(ServiceClient(m_network, addresses), QStringLiteral("/chk2/"), {});
        QVERIFY(m_server->barrier());
        QCOMPARE(m_network.made().size(), madeBefore);
        // Neither callback runs here; the warning is the only sign that nothing was sent.
        QVERIFY(!m_outcome.done());
    }

    // An empty value means "name not found" where decodable is true; where it is false the value
    // is not compared at all.
    void decodeTable_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("value");
        using V = std::optional<QString>;
        QTest::newRow("plain") << QByteArray("resultMsg=ACCT_VALID") << true << "resultMsg"
                               << V("ACCT_VALID");
        QTest::newRow("plus is a space") << QByteArray("n=a+b") << true << "n" << V("a b");
        QTest::newRow("%20") << QByteArray("n=a%20b") << true << "n" << V("a b");
        QTest::newRow("%2B is a plus") << QByteArray("n=a%2Bb") << true << "n" << V("a+b");
        QTest::newRow("utf-8 escape") << QByteArray("n=caf%C3%A9") << true << "n" << V("café");
        QTest::newRow("raw utf-8") << QByteArray("n=caf\xc3\xa9") << true << "n" << V("café");
        QTest::newRow("bad escape") << QByteArray("n=%zz") << false << "n" << V();
        QTest::newRow("cut escape") << QByteArray("n=ab%2") << false << "n" << V();
        // C3 opens a two-byte sequence, but 28 is no continuation byte, so the escapes are valid
        // and the text is not.
        QTest::newRow("bad utf-8") << QByteArray("n=%C3%28") << false << "n" << V();
        // One bad item spoils the whole answer; the good resultMsg before it must not be used.
        QTest::newRow("item without =")
            << QByteArray("resultMsg=ACCT_VALID&junk") << false << "resultMsg" << V();
        // The page contains an = sign, so splitting on it would yield a pair; it still has to be
        // refused.
        QTest::newRow("html page")
            << QByteArray("<html><a href=\"x\">x</a></html>") << false << "x" << V();
        QTest::newRow("empty body") << QByteArray("") << true << "resultMsg" << V();
        QTest::newRow("duplicate names: first counts")
            << QByteArray("n=1&n=2") << true << "n" << V("1");
        QTest::newRow("absent") << QByteArray("a=1") << true << "resultMsg" << V();
        // An empty string, not an empty optional: callers can tell a blank value from a missing
        // one.
        QTest::newRow("present but empty")
            << QByteArray("a=1&resultMsg=") << true << "resultMsg" << V("");
        QTest::newRow("empty items skipped") << QByteArray("&&a=1&") << true << "a" << V("1");
        // Only the first = separates name from value.
        QTest::newRow("value holding =") << QByteArray("n=a=b") << true << "n" << V("a=b");
        QTest::newRow("trailing newline") << QByteArray("n=1\n") << true << "n" << V("1");
    }

    void decodeTable()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodable);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, value);
        const auto answer = FormAnswer::decode(body);
        QCOMPARE(answer.has_value(), decodable);
        if (answer)
            QCOMPARE(answer->value(name), value);
    }

    // Fractions are cut toward zero and whole numbers wrap modulo 2^32: 4294967301 - 4294967296
    // gives 5, and 2147483648 - 4294967296 gives -2147483648. Text that is not a number as a whole
    // gives 0.
    void int32Table_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "12345" << 12345;
        QTest::newRow("blanks") << "  77 \t" << 77;
        QTest::newRow("fraction") << "12.9" << 12;
        QTest::newRow("negative fraction") << "-12.9" << -12;
        // Written as a subtraction because 2147483648 does not fit an int literal.
        QTest::newRow("2^31 wraps") << "2147483648" << -2147483647 - 1;
        QTest::newRow("-2^31-1 wraps") << "-2147483649" << 2147483647;
        QTest::newRow("2^32+5") << "4294967301" << 5;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("number then letters") << "12abc" << 0;
        QTest::newRow("exponent") << "1e3" << 1000;
        // 1e400 is beyond the range of a double, and the result is 0 instead of a wrapped value.
        QTest::newRow("infinity") << "1e400" << 0;
    }

    void int32Table()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(toInt32(text), value);
    }

    void kValueText_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("whole") << 42.0 << "42";
        QTest::newRow("fraction") << 12345678.25 << "12345678.25";
        // The fewest digits that read back as the same double, not its full binary expansion.
        QTest::newRow("shortest") << 0.1 << "0.1";
        QTest::newRow("tiny, no exponent") << 1.5e-7 << "0.00000015";
    }

    void kValueText()
    {
        QFETCH(double, r);
        QFETCH(QString, text);
        // The slot has the same name and would hide the free function without the leading colons.
        QCOMPARE(::kValueText(r), text);
    }

    // The values differ from call to call, so a run of 200 is sampled. Formatting the parsed
    // number again must give the same text, which shows that no digits were lost.
    void kValuesReadBackAndStayInRange()
    {
        for (int i = 0; i < 200; ++i) {
            const auto text = makeKValue();
            bool ok = false;
            const double r = text.toDouble(&ok);
            QVERIFY(ok);
            QVERIFY(r >= 0 && r < 99999999.0);
            QCOMPARE(::kValueText(r), text);
            QVERIFY(!text.contains(u'e'));
        }
    }

private:
    // The initialiser is positional, so its values must stay in the order of the fields of
    // Addresses.
    static Addresses addressesFor(const QString& base)
    {
        return { base, QStringLiteral("127.0.0.1"), 81, base, 5000,
            QStringLiteral("http://127.0.0.1:81") };
    }

    // Returned by value and usually gone as soon as send() returns, so a request in flight must
    // not depend on its client.
    ServiceClient client() { return ServiceClient(m_network, addressesFor(m_server->baseUrl())); }

    // Ties the callbacks to m_context, so that init() cuts off requests still running from an
    // earlier case. With several requests in flight, m_outcome mixes their results.
    void send(const ServiceClient& service, const QString& path, const Pairs& form)
    {
        service.send(
            { path, form, m_context.get(), [this](const FormAnswer& a) { m_outcome.answer = a; },
                {}, [this] { m_outcome.failed = true; } });
    }

    RecordingNetwork m_network;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<LoopbackServer> m_server;
    Outcome m_outcome;
};

// No window is needed, but the network and the waiting macros need an event loop, which the core
// application provides.
QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
