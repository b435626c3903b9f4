/*
 * Asks the file chooser for a clip and passes the choice to CapturePage. A tap raises m_browsing
 * and opens the chooser; its answer runs through fileSelected(), which notes the native path and
 * the folder, to onPreviewClick0(), which notes the URL, rearranges the page and starts playback.
 * MainState holds the path and the URL separately, so both must be set for the same clip.
 */
#include "capture/localbrowse.h"

#include "capture/capturepage.h"
#include "controls/grouphelpers.h"
#include "controls/handlers.h"
#include "controls/maincontrols.h"
#include "controls/mainhooks.h"
#include "controls/mainstate.h"
#include "platform/filechooser.h"

#include <QFileInfo>

LocalBrowse::LocalBrowse(MainControls& controls, MainState& state, FileChooser& chooser,
    CapturePage& capture, MainHooks& hooks, Handlers& handlers, const QString& startFolder,
    QObject* parent)
    : QObject(parent)
    , m_c(controls)
    , m_s(state)
    , m_chooser(chooser)
    , m_capture(capture)
    , m_hooks(hooks)
    , m_file(startFolder)
{
    handlers.add(QStringLiteral("onBtnClickFileBrowse"), [this] { onBtnClickFileBrowse(); });
    // Connected once, so any number of taps before a choice still plays it once.
    connect(&m_chooser, &FileChooser::selected, this,
        [this](const QString& nativePath, const QUrl& fileUrl) {
            // A choice that comes with no browse pending is ignored. The flag falls before
            // fileSelected() runs, so it does not stay up during playback.
            if (std::exchange(m_browsing, false))
                fileSelected(nativePath, fileUrl);
        });
    connect(&m_chooser, &FileChooser::canceled, this, [this] { m_browsing = false; });
}

void LocalBrowse::onBtnClickFileBrowse()
{
    m_c.btnSharephone->hide();
    m_c.btnSharecloud->hide();
    m_c.previewBack2->show();
    setPlayRole(m_c, PlayRole::Local);
    // Raised before open(), so that an answer given during the call still counts.
    m_browsing = true;
    m_chooser.open(QStringLiteral("Open"), QStringLiteral("Pelumo Files"),
        { QStringLiteral("*.mp4"), QStringLiteral("*.mov"), QStringLiteral("*.flv") }, m_file);
}

void LocalBrowse::fileSelected(const QString& nativePath, const QUrl& fileUrl)
{
    m_s._videoIDNewestPath = nativePath;
    // Drops the file name: after "/v/a.mp4" the next browse is given "/v".
    m_file = QFileInfo(nativePath).absolutePath();
    m_c.debugBox3->setText(fileUrl.toString());
    onPreviewClick0(fileUrl.toString());
}

void LocalBrowse::onPreviewClick0(const QString& fileUrl)
{
    // Stored before playback, so that CapturePage::onPreviewClick() can replay this clip later.
    m_s._videoIDNewest = fileUrl;
    MainHooks::call(m_hooks.removeDeleteConfirmBox);
    m_c.msg_savedtocloud2->hide();
    m_c.msg_nothumbnail->hide();
    m_c.previewBack2->show();
    m_c.previewBack->hide();
    hideUnwired(m_c.buttonNext);
    hideUnwired(m_c.buttonPrev);
    // With an empty URL the page is still rearranged, but no player is started.
    if (!fileUrl.isEmpty())
        m_capture.playWithCaption(fileUrl);
}
