/*
 * Sets up the clip buttons and the thumbnail panel, and decides by handler name whether the play
 * button serves a local clip or a stored one.
 */
#include "controls/previewcontrols.h"

#include <QImage>

// As the screen opens: all hidden and the clip buttons unwired; the source buttons stay
// wired for the life of the screen.
void PreviewControls::onEntry()
{
    hideUnwired({ btnPreview, btnSendTo999, btnDelete, btnStop });
    hideAll({ previewBack, previewBack2, novideosaved2, msg_savedtocloud2, msg_nothumbnail,
        videoPreview, btnSharephone, btnSharecloud });
    hideUnwired({ buttonPrev, buttonNext });
    btnSharephone->wire(QStringLiteral("onBtnClickFileBrowse"));
    btnSharecloud->wire(QStringLiteral("getVideoIDBrowse"));
}

void setPlayRole(PreviewControls& c, PlayRole role)
{
    c.btnPreview->wire(role == PlayRole::Local ? QStringLiteral("onPreviewClick")
                                               : QStringLiteral("onPreviewClickStreaming"));
}

void buttonsOnPreviewPage(PreviewControls& c)
{
    showWired(c.btnSendTo999, QStringLiteral("onShareClick"));
    c.btnPreview->show();
    // Each call returns the play button to the local clip, so a caller that wants the cloud role
    // sets it afterwards.
    setPlayRole(c, PlayRole::Local);
    showWired(c.btnDelete, QStringLiteral("onBtnDeleteClick"));
}

void showInThumbnailPanel(PreviewControls& c, const QImage& picture)
{
    c.previewBack->moveTo(0, 0);
    // A 640 by 480 picture gets 1.5 and a 480 by 640 one 2.6; a square or null picture is not
    // wider than high, so it gets 2.6 too.
    c.previewBack->setScale(picture.width() > picture.height() ? 1.5 : 2.6);
    c.previewBack->setImage(picture);
}
