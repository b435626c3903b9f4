/*
 * Chooses one advert from the service's answer, loads its picture and puts it on the picker page
 * as a banner that takes taps. getAdverts() starts two asynchronous steps, first the list and then
 * the picture, and each callback compares its request number with the current one. The link
 * travels with the picture and becomes the banner's link only once the banner is placed.
 */
#include "library/advertbanner.h"

#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainstate.h"
#include "library/logging.h"
#include "platform/browser.h"
#include "platform/imageloader.h"
#include "service/int32.h"
#include "service/serviceclient.h"

#include <QRandomGenerator>

AdvertBanner::AdvertBanner(
    LibraryContext context, Browser& browser, QRandomGenerator& random, QObject* parent)
    : QObject(parent)
    , m_x(context)
    , m_browser(browser)
    , m_random(random)
{
    m_x.handlers.add(QStringLiteral("onClickAdvert"), [this] { onClickAdvert(); });
}

void AdvertBanner::getAdverts()
{
    // Answers and pictures arrive in any order; those of an earlier request are dropped,
    // or a stale banner and its link would win.
    const auto request = ++m_request;
    m_x.service.send({ QStringLiteral("/adverts/"), {}, this,
        [this, request](const FormAnswer& answer) {
            if (request == m_request)
                serverAdsComplete(answer);
        },
        {}, {} });
}

void AdvertBanner::serverAdsComplete(const FormAnswer& answer)
{
    // Both lists must be present; otherwise the advert state and any banner on show stay as they
    // were.
    const auto ids = answer.value(QStringLiteral("adslist"));
    const auto links = answer.value(QStringLiteral("adsurllist"));
    if (!ids || !links)
        return;
    auto& s = m_x.s;
    s.advertsList = *ids;
    s.advertsURLlist = *links;
    s.advertsArray = ids->split(u',');
    s.advertsURLArray = links->split(u',');

    const auto count = s.advertsArray.size();
    // A lone id of 0 means there is no advert, so no picture is requested.
    if (count == 1 && toInt32(s.advertsArray.first()) == 0) {
        s.displayAdvertID = 0;
        s.displayAdvertURL = QStringLiteral("0");
        return;
    }
    // split() yields at least one item, so bounded() is not called with 0. For the ids "4,9,12" a
    // draw of 1 picks advert 9 and the second link; where the link list is shorter, value() gives
    // an empty link.
    const auto index = count == 1 ? 0 : qsizetype(m_random.bounded(quint32(count)));
    s.displayAdvertID = toInt32(s.advertsArray.at(index));
    s.displayAdvertURL = s.advertsURLArray.value(index);
    getAdBanner(s.displayAdvertID, s.displayAdvertURL);
}

void AdvertBanner::getAdBanner(int advertId, const QString& link)
{
    const QUrl url(m_x.service.addresses().serviceBaseUrl + QStringLiteral("/adverts/")
        + QString::number(advertId) + QStringLiteral(".png"));
    m_x.images.load({ url, this,
        [this, link, request = m_request](const QImage& image) {
            if (request == m_request)
                onAdvertLoaderComplete(image, link);
        },
        {}, {} });
}

void AdvertBanner::onAdvertLoaderComplete(const QImage& image, const QString& link)
{
    // Checked when the picture arrives, as the page or the share menu may have changed during the
    // load.
    if (m_x.s.onPickerPage != 1 || m_x.s.shareMenuOn != 0)
        return;
    auto* banner = m_x.c.makeImageLabel(MainControls::Label::Advert, image);
    banner->moveTo(40, 130);
    // What a screen reader says of the picture.
    banner->setText(QStringLiteral("Advert"));
    banner->wire(QStringLiteral("onClickAdvert"));
    m_bannerLink = link;
}

void AdvertBanner::onClickAdvert()
{
    const QUrl url(m_bannerLink, QUrl::StrictMode);
    const auto scheme = url.scheme().toLower();
    // A link without a scheme or host, such as the bare text "0", is logged and not opened.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        qCInfo(lcLibrary) << "advert without a web link:" << m_bannerLink;
        return;
    }
    m_browser.open(url);
}
