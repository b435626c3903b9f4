#pragma once

#include "library/librarycontext.h"

#include <QObject>

class FormAnswer;
struct CloudVideoList;
class ThumbnailBrowser;

// The cloud button of the picker page: fetches the account's stored clips as the cloud
// list and hands its first entry to the thumbnail browser; the offline popup and its OK.
class CloudList : public QObject
{
    Q_OBJECT

public:
    CloudList(LibraryContext context, ThumbnailBrowser& browser, QObject* parent = nullptr);

    void getVideoIDBrowse();
    void serverGetVideosProgress();
    void serverGetVideosComplete(const FormAnswer& answer);
    void serverGetVideosError();
    void onButtonClickOKOffline2();

private:
    // An answer that names no usable list: the busy state goes, the page stays bare.
    void showBarePage();
    void takeNewList(CloudVideoList list);
    void leftThePage();
    void onUnreadableAnswer();

    LibraryContext m_x;
    ThumbnailBrowser& m_browser;
};
