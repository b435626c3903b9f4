#pragma once

#include "library/librarycontext.h"

#include <QObject>
#include <QString>
#include <optional>

class AdvertBanner;
class QImage;

// Shows the cloud list one entry at a time on the picker page: its thumbnail from the
// media server (or its date and view count without one), the arrows and the entry's
// buttons. Only the load for the entry on show may display.
class ThumbnailBrowser : public QObject
{
    Q_OBJECT

public:
    // The entry a display showed, both ids taken from the list together.
    struct Entry
    {
        QString recordId;
        QString movieId;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    ThumbnailBrowser(LibraryContext context, AdvertBanner& adverts, QObject* parent = nullptr);

    void getThumbnails(const QString& recordId);
    void onProgressStatus999();
    void onLoaderReady999(const QImage& image);
    void onLoaderError999();
    void onLoaderReadyNoThumb();
    void onClickNextButton();
    void onClickPrevButton();

    // The entry last displayed, until the list or the page is replaced.
    [[nodiscard]] const std::optional<Entry>& entryOnShow() const { return m_onShow; }
    void forgetEntryOnShow() { m_onShow.reset(); }
    // A load under way no longer displays (the area is wanted for something else).
    void dropPendingLoad() { ++m_load; }
    // Takes the thumbnail and the date and count lines off the page.
    void clearEntry();
    // Play in the cloud role, send, delete and the switches of an entry.
    void showEntryButtons();

private:
    void move(int step);
    void applyArrowRule();
    void makeEntryLabels(const QString& date, const QString& count);
    void noteEntryOnShow();

    LibraryContext m_x;
    AdvertBanner& m_adverts;
    quint64 m_load = 0; // the number of the load whose answer may display
    std::optional<Entry> m_onShow;
};
