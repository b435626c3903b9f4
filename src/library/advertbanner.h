#pragma once

#include "library/librarycontext.h"

#include <QObject>
#include <QString>

class Browser;
class FormAnswer;
class QImage;
class QRandomGenerator;

// The advert banner of the picker page: asks the service for its adverts, picks one,
// loads its picture and places it; a tap opens the link of the banner on screen.
class AdvertBanner : public QObject
{
    Q_OBJECT

public:
    // `random` picks among several adverts; tests hand in a seeded one.
    AdvertBanner(LibraryContext context, Browser& browser, QRandomGenerator& random,
        QObject* parent = nullptr);

    void getAdverts();
    void serverAdsComplete(const FormAnswer& answer);
    void getAdBanner(int advertId, const QString& link);
    void onAdvertLoaderComplete(const QImage& image, const QString& link);
    void onClickAdvert();

private:
    LibraryContext m_x;
    Browser& m_browser;
    QRandomGenerator& m_random;
    // The link that came with the picture on screen, not the last one chosen.
    QString m_bannerLink;
    quint64 m_request = 0; // the adverts request whose answer and picture may place a banner
};
