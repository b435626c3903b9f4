#pragma once

#include "library/librarycontext.h"
#include "library/thumbnailbrowser.h"
#include "store/videorecords.h"

#include <QObject>

class AdvertBanner;

// Deletes the cloud entry on show after "Are you sure?". The request names that entry
// by both its ids, and its completion removes that entry wherever it now stands and
// makes the local records of its video count as not uploaded.
class DeleteVideo : public QObject
{
    Q_OBJECT

public:
    DeleteVideo(LibraryContext context, ThumbnailBrowser& browser, AdvertBanner& adverts,
        Store& store, QObject* parent = nullptr);

    void onBtnDeleteClick();
    void onBtnDeleteCancel();
    void onBtnDeleteConfirm();
    // Closes the box without deleting; a box that is not open stays as it is.
    void removeDeleteConfirmBox();

    void serverDeleteProgress();
    void serverDeleteComplete(const ThumbnailBrowser::Entry& deleted);
    void serverDeleteErrorHandler();

private:
    void showCurrentEntry();

    LibraryContext m_x;
    ThumbnailBrowser& m_browser;
    AdvertBanner& m_adverts;
    VideoRecords m_records;
};
