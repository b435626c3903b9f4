/*
 * Tests how an advert is chosen from the server's answer, when its picture becomes the banner of
 * the cloud list, and what a tap on that banner opens. One test drives an AdvertBanner alone with
 * a seeded generator, so that many draws can be counted; the others run the app through a Cloud
 * and a loopback server. There a step through the list posts for the advert lists, the answer
 * leads to a picture request, and the loaded picture becomes the banner. Replies are set before
 * the tap that needs them, and a check that nothing happened first waits until the replies are
 * gone.
 */
#include "cloudfixture.h"
#include "controls/appstate.h"
#include "controls/navigator.h"
#include "library/advertbanner.h"
#include "platform/imageloader.h"

#include <QNetworkReply>
#include <QRandomGenerator>

namespace {

// The two comma-separated lists belong together by position: ids "5,6" with a single link leave 6
// without one.
QByteArray adverts(const QString& ids, const QString& links)
{
    return encodeForm({ { "adslist", ids }, { "adsurllist", links } });
}

// Advert `id` with its picture and `links`, the cloud list of `count` entries open, and
// the banner that the first Next brings on show.
bool showBanner(Cloud& m, int id, const QString& links, int count)
{
    // Picture and answer have to be in place before Next asks for them. A list of one entry has no
    // Next to tap, so callers pass a count of at least 2.
    m.banner(id);
    m.adverts = { 200, adverts(QString::number(id), links) };
    if (!m.openCloud(count))
        return false;
    m.c->buttonNext->tap();
    return QTest::qWaitFor([&] { return m.c->advertHolder() != nullptr; });
}

// The picture of advert `id` waits until the server releases what it holds.
void holdPicture(Cloud& m, int id)
{
    // The same relative path is the request path and the file below the media directory: for 3,
    // /adverts/3.png is answered from adverts/3.png there.
    const auto path = QStringLiteral("adverts/%1.png").arg(id);
    m.replies.insert(QLatin1Char('/') + path,
        { 200, {}, {}, Reply::Mode::Hold, QDir(m.media.path()).filePath(path) });
}

struct NoNavigator : Navigator
{
    void goTo(ScreenId) override { }
    void endApp() override { }
};

// One AdvertBanner on its own, with a generator the test seeds.
struct Banner
{
    // A fixed seed repeats the same draws in every run, so counts over many draws do not vary.
    explicit Banner(quint32 seed)
        : random(seed)
    { }

    // The order of the members matters, as they are initialised from top to bottom: `c` takes
    // `handlers`, `service` and `images` take `network`, and `banner` takes most of the others. It
    // has to stay last.
    Handlers handlers;
    MainControls c { handlers, nullptr };
    MainState s;
    AppState app;
    NoNavigator navigator;
    MainHooks hooks;
    QNetworkAccessManager network;
    // Nothing listens there: banner pictures fail, choices stay.
    ServiceClient service { network,
        { QStringLiteral("http://127.0.0.1:%1").arg(LoopbackServer::closedPort()),
            QStringLiteral("127.0.0.1"), 81, {}, 5000, {} } };
    ImageLoader images { network, 5000 };
    RecordingBrowser browser;
    QRandomGenerator random;
    AdvertBanner banner { { c, s, app, navigator, service, images, hooks, handlers }, browser,
        random };
};

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which runs once for each
// row and builds its own fixture each time.
class TestAdverts : public QObject
{
    Q_OBJECT

private slots:
    void everyAdvertCanBeChosen_data()
    {
        QTest::addColumn<QString>("ids");
        // A 0 beside other ids is an advert like them and has to be drawn too; a 0 alone means no
        // adverts.
        QTest::newRow("two, one of them 0") << "0,7";
        QTest::newRow("three") << "11,12,13";
        QTest::newRow("six") << "1,2,3,4,5,6";
    }

    void everyAdvertCanBeChosen()
    {
        QFETCH(QString, ids);
        Banner b(20261223);
        const auto list = ids.split(u',');
        QStringList links;
        for (const auto& id : list)
            links << QStringLiteral("https://ads.example/") + id;
        const auto answer = FormAnswer::decode(adverts(list.join(u','), links.join(u',')));
        QVERIFY(answer);
        QHash<int, int> chosen;
        // Forty draws for each advert make 80 for two and 240 for six. With even odds, the chance
        // of missing a given one is below e to the power of minus 40.
        for (int draw = 0; draw < 40 * list.size(); ++draw) {
            b.banner.serverAdsComplete(*answer);
            ++chosen[b.s.displayAdvertID];
            // Each link ends in its own id, so a link taken from another position shows here.
            QCOMPARE(b.s.displayAdvertURL,
                QStringLiteral("https://ads.example/") + QString::number(b.s.displayAdvertID));
        }
        // As many different ids as the list has, and each listed id among them: together with the
        // loop below, this rules out ids from outside the list.
        QCOMPARE(chosen.size(), list.size());
        for (const auto& id : list)
            QVERIFY2(chosen.value(id.toInt()) > 0, qPrintable(id));
        QCOMPARE(b.s.advertsArray, list);
        QCOMPARE(b.s.advertsURLArray, links);
    }

    void aBannerComesWithNextAndPrevious()
    {
        Cloud m;
        auto* c = m.c;
        m.banner(7);
        m.adverts = { 200, adverts("007", "http://ads.example/seven") };
        QVERIFY(m.openCloud(2));
        QVERIFY(m.requestsTo("/adverts/").isEmpty()); // not for the list itself
        c->buttonNext->tap();
        QTRY_VERIFY(c->advertHolder());
        QCOMPARE(m.requestsTo("/adverts/7.png").size(), 1); // the id as a number
        // requestsTo matches the start of a path, so this also finds the picture request; the one
        // for the lists came first.
        QCOMPARE(m.requestsTo("/adverts/").first().method, QByteArray("POST"));
        QVERIFY(m.requestsTo("/adverts/").first().body.isEmpty());
        auto* banner = qobject_cast<ImageHolder*>(c->advertHolder());
        QVERIFY(banner);
        QCOMPARE(banner->imageSize(), QSize(320, 50));
        QCOMPARE(QPointF(banner->x(), banner->y()), QPointF(40, 130));
        QCOMPARE(banner->handlerName(), QStringLiteral("onClickAdvert"));
        QCOMPARE(m.state().displayAdvertID, 7);
        banner->tap();
        QCOMPARE(m.app.browser.opened, QList<QUrl>({ QUrl("http://ads.example/seven") }));
    }

    void noAdvertsRequestNoBanner_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::newRow("0") << "0";
        QTest::newRow("empty") << "";
    }

    void noAdvertsRequestNoBanner()
    {
        QFETCH(QString, ids);
        Cloud m;
        auto* c = m.c;
        QVERIFY(showBanner(m, 7, QStringLiteral("http://ads.example/seven"), 3));
        m.adverts = { 200, adverts(ids, "http://ads.example/none") };
        c->buttonNext->tap();
        // The first Next made two requests, the lists and 7.png; the second adds only its own for
        // the lists, which makes 3.
        QTRY_COMPARE(m.requestsTo("/adverts/").size(), 3);
        QTRY_VERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        QCOMPARE(m.requestsTo("/adverts/7.png").size(), 1);
        // An answer without adverts resets the state to id 0 and link "0", although the old banner
        // is still on screen.
        QCOMPARE(m.state().displayAdvertID, 0);
        QCOMPARE(m.state().displayAdvertURL, QStringLiteral("0"));
        // The banner already there stays, and keeps its own link.
        QVERIFY(c->advertHolder());
        c->advertHolder()->tap();
        QCOMPARE(m.app.browser.opened, QList<QUrl>({ QUrl("http://ads.example/seven") }));
    }

    void aBannerWhosePictureFailsLeavesTheOldOneWithItsLink()
    {
        Cloud m;
        auto* c = m.c;
        QVERIFY(showBanner(m, 7, QStringLiteral("http://ads.example/seven"), 3));
        m.adverts = { 200, adverts("9", "http://ads.example/nine") }; // no picture for 9
        c->buttonNext->tap();
        QTRY_COMPARE(m.requestsTo("/adverts/9.png").size(), 1);
        QTRY_VERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        // The state already names the link of 9 while the banner is still that of 7. The tap
        // follows the banner's own link, so picture and link stay together.
        QCOMPARE(m.state().displayAdvertURL, QStringLiteral("http://ads.example/nine"));
        c->advertHolder()->tap();
        QCOMPARE(m.app.browser.opened, QList<QUrl>({ QUrl("http://ads.example/seven") }));
    }

    void aBannerArrivingLateIsNotPlaced_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("record page") << "topmenuRecord";
        QTest::newRow("prefs page") << "topmenuSettings";
        QTest::newRow("send") << "btnSendTo999";
    }

    void aBannerArrivingLateIsNotPlaced()
    {
        QFETCH(QString, then);
        Cloud m;
        auto* c = m.c;
        m.banner(3);
        m.adverts = { 200, adverts("3", "http://ads.example/three") };
        holdPicture(m, 3);
        QVERIFY(m.openCloud(2));
        c->buttonNext->tap();
        // The picture request has to be at the server before the next tap, or nothing would arrive
        // late.
        QTRY_COMPARE(m.requestsTo("/adverts/3.png").size(), 1);
        c->findChild<Control*>(then)->tap();
        m.app.server.releaseHeld();
        // With no reply left, the late picture has been dealt with, so a missing banner is not
        // just a slow one.
        QTRY_VERIFY(m.requestsTo("/adverts/3.png").size() == 1
            && m.app.network.findChildren<QNetworkReply*>().isEmpty());
        QVERIFY(!c->advertHolder());
    }

    void onlyTheLatestRequestPlacesABanner_data()
    {
        QTest::addColumn<bool>("pictureLate");
        QTest::newRow("the earlier answer comes last") << false;
        QTest::newRow("the earlier picture comes last") << true;
    }

    void onlyTheLatestRequestPlacesABanner()
    {
        QFETCH(bool, pictureLate);
        Cloud m;
        auto* c = m.c;
        m.banner(1, Qt::red);
        m.banner(2, Qt::green);
        const auto first = adverts("1", "http://ads.example/one");
        // Either stage of the first request can be the late one: the picture, with its answer
        // already in, or the answer itself.
        if (pictureLate) {
            m.adverts = { 200, first };
            holdPicture(m, 1);
        } else {
            m.adverts = { 200, first, {}, Reply::Mode::Hold };
        }
        QVERIFY(m.openCloud(3));
        c->buttonNext->tap();
        // The first request has to arrive before `adverts` is replaced, or both would be answered
        // with advert 2.
        QTRY_COMPARE(m.requestsTo(pictureLate ? "/adverts/1.png" : "/adverts/").size(), 1);
        m.adverts = { 200, adverts("2", "http://ads.example/two") };
        c->buttonNext->tap();
        QTRY_VERIFY(c->advertHolder());
        m.app.server.releaseHeld();
        QTRY_VERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        QVERIFY(m.app.server.barrier());
        // An outdated answer asks for no picture at all. An outdated picture was requested before
        // the second Next, and is dropped when it arrives.
        QCOMPARE(m.requestsTo("/adverts/1.png").size(), pictureLate ? 1 : 0);

        auto* banner = qobject_cast<ImageHolder*>(c->advertHolder());
        QVERIFY(banner);
        const QColor shown = banner->image().pixelColor(10, 10);
        QVERIFY2(shown.green() > 200 && shown.red() < 60, qPrintable(shown.name()));
        banner->tap();
        QCOMPARE(m.app.browser.opened, QList<QUrl>({ QUrl("http://ads.example/two") }));
    }

    void aSendLeavesTheBannerWithoutItsTap()
    {
        Cloud m;
        auto* c = m.c;
        QVERIFY(showBanner(m, 3, QStringLiteral("http://ads.example/three"), 2));
        c->btnSendTo999->tap();
        // The send leaves the picture in place and takes away its handler.
        QVERIFY(c->advertHolder() && !c->advertHolder()->wired());
        c->advertHolder()->tap();
        QVERIFY(m.app.browser.opened.isEmpty());
        // No new banner after the send.
        c->buttonPrev->tap();
        // Previous still fetches an advert and its picture, the second 3.png after that of
        // showBanner. A newly placed banner would be wired, which the last check rules out.
        QTRY_COMPARE(m.requestsTo("/adverts/3.png").size(), 2);
        QTRY_VERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        QVERIFY(!c->advertHolder()->wired());
    }

    // Only the http and https rows expect an opened address, the same as the link; in the other
    // rows the banner is shown but its tap does nothing.
    void tapRules_data()
    {
        QTest::addColumn<QString>("links");
        QTest::addColumn<QString>("opened"); // empty: nothing is opened
        QTest::newRow("http") << "http://ads.example/a"
                              << "http://ads.example/a";
        QTest::newRow("https") << "https://ads.example/a?b=1"
                               << "https://ads.example/a?b=1";
        QTest::newRow("0") << "0"
                           << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("mail") << "mailto:a@example.com"
                              << "";
    }

    void tapRules()
    {
        QFETCH(QString, links);
        QFETCH(QString, opened);
        Cloud m;
        QVERIFY(showBanner(m, 5, links, 2));
        m.c->advertHolder()->tap();
        QCOMPARE(
            m.app.browser.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>({ QUrl(opened) }));
    }

    void aMissingLinkOpensNothing()
    {
        Cloud m;
        m.banner(5);
        m.banner(6);
        // Advert 6 has no link at its position and does not borrow that of 5.
        m.adverts = { 200, adverts("5,6", "http://ads.example/five") };
        QVERIFY(m.openCloud(2));
        // One move at a time, so the banner on screen is the last one chosen.
        for (int i = 0; i < 40 && m.state().displayAdvertID != 6; ++i) {
            (i % 2 ? m.c->buttonPrev : m.c->buttonNext)->tap();
            // Next and Previous take turns between the two entries, so each tap has a live arrow.
            // With even odds, forty draws all miss advert 6 once in 2 to the power of 40 runs.
            QTRY_VERIFY(m.app.network.findChildren<QNetworkReply*>().isEmpty());
        }
        // Stops the test if the loop ended without 6; a tap on advert 5 would say nothing about a
        // missing link.
        QCOMPARE(m.state().displayAdvertID, 6);
        QVERIFY(m.c->advertHolder());
        m.c->advertHolder()->tap();
        QVERIFY(m.app.browser.opened.isEmpty());
    }
};

QTEST_MAIN(TestAdverts)
#include "tst_adverts.moc"
