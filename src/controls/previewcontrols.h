#pragma once

#include "controls/control.h"
#include "controls/imageholder.h"
#include "controls/videosurface.h"

class QImage;
struct ControlFactory;

// The preview area, where a local clip or a stored one plays and a thumbnail shows,
// with the buttons that pick a source and act on the clip on show.
struct PreviewControls
{
    Q_GADGET
    Q_PROPERTY(Control* previewBack2 MEMBER previewBack2 CONSTANT)
    Q_PROPERTY(VideoSurface* videoPreview MEMBER videoPreview CONSTANT)
    Q_PROPERTY(VideoSurface* videoPreview2 MEMBER videoPreview2 CONSTANT)
    Q_PROPERTY(ImageHolder* previewBack READ previewBackImage CONSTANT)
    Q_PROPERTY(Control* btnSharephone MEMBER btnSharephone CONSTANT)
    Q_PROPERTY(Control* btnSharecloud MEMBER btnSharecloud CONSTANT)
    Q_PROPERTY(Control* btnPreview MEMBER btnPreview CONSTANT)
    Q_PROPERTY(Control* btnSendTo999 MEMBER btnSendTo999 CONSTANT)
    Q_PROPERTY(Control* btnDelete MEMBER btnDelete CONSTANT)
    Q_PROPERTY(Control* btnStop MEMBER btnStop CONSTANT)
    Q_PROPERTY(Control* buttonPrev MEMBER buttonPrev CONSTANT)
    Q_PROPERTY(Control* buttonNext MEMBER buttonNext CONSTANT)
    Q_PROPERTY(Control* novideosaved2 MEMBER novideosaved2 CONSTANT)
    Q_PROPERTY(Control* msg_savedtocloud2 MEMBER msg_savedtocloud2 CONSTANT)
    Q_PROPERTY(Control* msg_nothumbnail MEMBER msg_nothumbnail CONSTANT)

public:
    PreviewControls() = default;
    explicit PreviewControls(const ControlFactory& make);

    // As the screen opens: all hidden and the clip buttons unwired; the source buttons
    // stay wired for the life of the screen.
    void onEntry();

    Control* previewBack2 = nullptr;
    VideoSurface* videoPreview = nullptr;
    VideoSurface* videoPreview2 = nullptr; // the stream of a stored clip
    Control* previewBack = nullptr; // an ImageHolder: see previewBackImage()
    Control* btnSharephone = nullptr;
    Control* btnSharecloud = nullptr;
    Control* btnPreview = nullptr;
    Control* btnSendTo999 = nullptr;
    Control* btnDelete = nullptr;
    Control* btnStop = nullptr;
    Control* buttonPrev = nullptr;
    Control* buttonNext = nullptr;
    Control* novideosaved2 = nullptr;
    Control* msg_savedtocloud2 = nullptr;
    Control* msg_nothumbnail = nullptr;

    // The thumbnail panel as the holder of the thumbnail on show.
    [[nodiscard]] ImageHolder* previewBackImage() const
    {
        return static_cast<ImageHolder*>(previewBack);
    }
};

void buttonsOnPreviewPage(PreviewControls& c);

// The play button plays the newest local clip or the stored clip on show, never both.
enum class PlayRole { Local, Cloud };
void setPlayRole(PreviewControls& c, PlayRole role);

// Puts a picture into the thumbnail panel at the panel's place, scaled by 1.5 when it is
// landscape and by 2.6 otherwise (the view caps it to the frame, keeping its shape); an
// empty picture leaves the panel empty.
void showInThumbnailPanel(PreviewControls& c, const QImage& picture);
