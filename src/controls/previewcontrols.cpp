#include "controls/previewcontrols.h"

#include "controls/controlfactory.h"

#include <QImage>

PreviewControls::PreviewControls(const ControlFactory& make)
    : previewBack2(make.control(QStringLiteral("previewBack2")))
    , videoPreview(make.control<VideoSurface>(QStringLiteral("videoPreview")))
    , videoPreview2(make.control<VideoSurface>(QStringLiteral("videoPreview2")))
    , previewBack(make.control<ImageHolder>(QStringLiteral("previewBack")))
    , btnSharephone(make.control(QStringLiteral("btnSharephone")))
    , btnSharecloud(make.control(QStringLiteral("btnSharecloud")))
    , btnPreview(make.control(QStringLiteral("btnPreview")))
    , btnSendTo999(make.control(QStringLiteral("btnSendTo999")))
    , btnDelete(make.control(QStringLiteral("btnDelete")))
    , btnStop(make.control(QStringLiteral("btnStop")))
    , buttonPrev(make.control(QStringLiteral("buttonPrev")))
    , buttonNext(make.control(QStringLiteral("buttonNext")))
    , novideosaved2(make.control(QStringLiteral("novideosaved2")))
    , msg_savedtocloud2(make.control(QStringLiteral("msg_savedtocloud2")))
    , msg_nothumbnail(make.control(QStringLiteral("msg_nothumbnail")))
{
    btnSharephone->setText(QStringLiteral("Phone"));
    btnSharecloud->setText(QStringLiteral("Cloud"));
    btnPreview->setText(QStringLiteral("Play"));
    btnSendTo999->setText(QStringLiteral("Send"));
    btnDelete->setText(QStringLiteral("Delete"));
    btnStop->setText(QStringLiteral("Stop"));
    buttonPrev->setText(QStringLiteral("Previous"));
    buttonNext->setText(QStringLiteral("Next"));
    novideosaved2->setText(QStringLiteral("No videos saved in the cloud yet."));
    msg_savedtocloud2->setText(QStringLiteral("Your video is saved in the cloud."));
    msg_nothumbnail->setText(QStringLiteral("This video has no thumbnail."));

    videoPreview->moveTo(60, 120);
    videoPreview2->moveTo(60, 120);
    previewBack->moveTo(60, 120);
    previewBack2->moveTo(40, 104);

    btnSharephone->moveTo(60, 470);
    btnSharecloud->moveTo(250, 470);
    btnPreview->moveTo(50, 560);
    btnSendTo999->moveTo(180, 560);
    btnDelete->moveTo(310, 560);
    btnStop->moveTo(180, 640);
    buttonPrev->moveTo(4, 200);
    buttonNext->moveTo(428, 200);

    novideosaved2->moveTo(40, 220);
    msg_savedtocloud2->moveTo(40, 380);
    msg_nothumbnail->moveTo(40, 380);
}

void PreviewControls::onEntry()
{
    for (auto* control : { btnPreview, btnSendTo999, btnDelete, btnStop })
        hideUnwired(control);
    for (auto* control : { previewBack, previewBack2, novideosaved2, msg_savedtocloud2,
             msg_nothumbnail, static_cast<Control*>(videoPreview), btnSharephone, btnSharecloud })
        control->hide();
    for (auto* control : { buttonPrev, buttonNext })
        hideUnwired(control);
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
    c.previewBackImage()->setImage(picture);
}
