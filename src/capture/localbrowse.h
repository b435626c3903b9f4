#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class CapturePage;
class FileChooser;
class Handlers;
class MainControls;
struct MainHooks;
struct MainState;

// Video files on the phone: the phone source button opens the file chooser, and the
// chosen file, left where it is, becomes the newest local clip and plays at once with
// its name as caption.
class LocalBrowse : public QObject
{
    Q_OBJECT

public:
    // `startFolder`: where the first browse opens; later ones open beside the last choice.
    LocalBrowse(MainControls& controls, MainState& state, FileChooser& chooser,
        CapturePage& capture, MainHooks& hooks, Handlers& handlers, const QString& startFolder,
        QObject* parent = nullptr);

    void onBtnClickFileBrowse();
    void fileSelected(const QString& nativePath, const QUrl& fileUrl);
    void onPreviewClick0(const QString& fileUrl);

private:
    MainControls& m_c;
    MainState& m_s;
    FileChooser& m_chooser;
    CapturePage& m_capture;
    MainHooks& m_hooks;
    // The chooser's `file`: the folder of the next browse.
    QString m_file;
    bool m_browsing = false;
};
