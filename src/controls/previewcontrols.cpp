#include "controls/previewcontrols.h"

#include "controls/controlfactory.h"

#include <QImage>

PreviewControls::PreviewControls(const ControlFactory& make)
{
    make.makeControls(*this);
    setLooks({
        { videoPreview, 60, 120 },
        { videoPreview2, 60, 120 },
        { previewBack, 60, 120 },
        { previewBack2, 40, 104 },
        { btnSharephone, 60, 470, QStringLiteral("Phone") },
        { btnSharecloud, 250, 470, QStringLiteral("Cloud") },
        { btnPreview, 50, 560, QStringLiteral("Play") },
        { btnSendTo999, 180, 560, QStringLiteral("Send") },
        { btnDelete, 310, 560, QStringLiteral("Delete") },
        { btnStop, 180, 640, QStringLiteral("Stop") },
        { buttonPrev, 4, 200, QStringLiteral("Previous") },
        { buttonNext, 428, 200, QStringLiteral("Next") },
        { novideosaved2, 40, 220, QStringLiteral("No videos saved in the cloud yet.") },
        { msg_savedtocloud2, 40, 380, QStringLiteral("Your video is saved in the cloud.") },
        { msg_nothumbnail, 40, 380, QStringLiteral("This video has no thumbnail.") },
    });
}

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
    setPlayRole(c, PlayRole::Local);
    showWired(c.btnDelete, QStringLiteral("onBtnDeleteClick"));
}

void showInThumbnailPanel(PreviewControls& c, const QImage& picture)
{
    c.previewBack->moveTo(0, 0);
    c.previewBack->setScale(picture.width() > picture.height() ? 1.5 : 2.6);
    c.previewBack->setImage(picture);
}
