#pragma once

#include <QString>
#include <QStringList>

// The cloud list as the service gave it: parallel lists, one item per stored video.
struct CloudVideoList
{
    QString videoIDlist; // the raw record id list; "0" means no videos
    QStringList vidsArray; // record ids: thumbnails, deletes
    QStringList orientsArray;
    QStringList movieIDArray; // video ids: playback, switches, deletes
    QStringList cdatesArray;
    QStringList vcountArray;
    QStringList thumbsizeArray;

    [[nodiscard]] qsizetype size() const { return vidsArray.size(); }
};

// The MainScreen's state. The screen's entry sets every field, whatever an earlier
// screen left in it; the features read and write them under these names.
struct MainState
{
    int onPickerPage = 0;
    QString _videoIDNewest; // file URL of the newest local clip
    QString _videoIDNewestPath; // its native path
    QString _currentFile;
    QString movieName; // the clip the preview controls act on
    QString thisThumbPath; // snapshot of the last capture
    QString cameraSide = QStringLiteral("front");
    int cameraCount = 1;
    // False on a machine that lists no camera: there is nothing to flip to.
    bool cameraPresent = true;
    QString thisVideoID = QStringLiteral("00000000");
    int sendNotice = 0;
    int makePublicVal = 0;
    int shareMenuOn = 0;
    QString shareSubject;
    QString shareTitle = QStringLiteral("Share on:");
    QString viewerpage;
    QString thisVersion = QStringLiteral("3.10");
    int currentThumb = 0;
    int displayAdvertID = 0;
    QString displayAdvertURL;
    CloudVideoList cloudVideoList;
    QString advertsList;
    QString advertsURLlist;
    QStringList advertsArray;
    QStringList advertsURLArray;
};
