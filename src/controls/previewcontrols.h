#pragma once

#include "controls/controlgroup.h"
#include "controls/imageholder.h"
#include "controls/videosurface.h"

class QImage;
struct ControlFactory;

// The preview area, where a local clip or a stored one plays and a thumbnail shows,
// with the buttons that pick a source and act on the clip on show.
struct PreviewControls
{
    Q_GADGET

public:
    PELUMO_CONTROL(Control, previewBack2);
    PELUMO_CONTROL(VideoSurface, videoPreview);
    PELUMO_CONTROL(VideoSurface, videoPreview2); // the stream of a stored clip
    PELUMO_CONTROL(ImageHolder, previewBack); // the thumbnail panel
    PELUMO_CONTROL(Control, btnSharephone);
    PELUMO_CONTROL(Control, btnSharecloud);
    PELUMO_CONTROL(Control, btnPreview);
    PELUMO_CONTROL(Control, btnSendTo999);
    PELUMO_CONTROL(Control, btnDelete);
    PELUMO_CONTROL(Control, btnStop);
    PELUMO_CONTROL(Control, buttonPrev);
    PELUMO_CONTROL(Control, buttonNext);
    PELUMO_CONTROL(Control, novideosaved2);
    PELUMO_CONTROL(Control, msg_savedtocloud2);
    PELUMO_CONTROL(Control, msg_nothumbnail);

    PreviewControls() = default;
    explicit PreviewControls(const ControlFactory& make);

    // As the screen opens: all hidden and the clip buttons unwired; the source buttons
    // stay wired for the life of the screen.
    void onEntry();
};

void buttonsOnPreviewPage(PreviewControls& c);

// The play button plays the newest local clip or the stored clip on show, never both.
enum class PlayRole { Local, Cloud };
void setPlayRole(PreviewControls& c, PlayRole role);

// Puts a picture into the thumbnail panel at the panel's place, scaled by 1.5 when it is
// landscape and by 2.6 otherwise (the view caps it to the frame, keeping its shape); an
// empty picture leaves the panel empty.
void showInThumbnailPanel(PreviewControls& c, const QImage& picture);
