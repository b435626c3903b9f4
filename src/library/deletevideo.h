#pragma once

#include "library/librarycontext.h"
#include "library/thumbnailbrowser.h"

#include <QObject>

class AdvertBanner;

// Deletes the cloud entry on show after "Are you sure?". The request names that entry
// by both its ids, and its completion removes that entry wherever it now stands.
class DeleteVideo : public QObject
{
    Q_OBJECT

public:
    DeleteVideo(LibraryContext context, ThumbnailBrowser& browser, AdvertBanner& adverts,
        QObject* parent = nullptr);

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
};
