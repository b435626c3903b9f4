#include "controls/maincontrols.h"

MainControls::MainControls(const Handlers& handlers, QObject* parent)
    : QObject(parent)
    , m_handlers(handlers)
    , topmenuRecord(make(QStringLiteral("topmenuRecord")))
    , topmenuView(make(QStringLiteral("topmenuView")))
    , topmenuSettings(make(QStringLiteral("topmenuSettings")))
    , initRecordSwitch00(make(QStringLiteral("initRecordSwitch00")))
    , initPickerSwitch00(make(QStringLiteral("initPickerSwitch00")))
    , initSettingsSwitch00(make(QStringLiteral("initSettingsSwitch00")))
    , btnMainRecord2(make(QStringLiteral("btnMainRecord2")))
    , revcam_2front(make(QStringLiteral("revcam_2front")))
    , revcam_2rear(make(QStringLiteral("revcam_2rear")))
    , videoCamera(make<VideoSurface>(QStringLiteral("videoCamera")))
    , videoCamera2(make<VideoSurface>(QStringLiteral("videoCamera2")))
    , videoPreview(make<VideoSurface>(QStringLiteral("videoPreview")))
    , videoPreview2(make<VideoSurface>(QStringLiteral("videoPreview2")))
    , btnSharephone(make(QStringLiteral("btnSharephone")))
    , btnSharecloud(make(QStringLiteral("btnSharecloud")))
    , btnPreview(make(QStringLiteral("btnPreview")))
    , btnSendTo999(make(QStringLiteral("btnSendTo999")))
    , btnDelete(make(QStringLiteral("btnDelete")))
    , btnStop(make(QStringLiteral("btnStop")))
    , checkboxNotify0(make(QStringLiteral("checkboxNotify0")))
    , checkboxNotify1(make(QStringLiteral("checkboxNotify1")))
    , notifyMe0(make(QStringLiteral("notifyMe0")))
    , checkboxPublic0(make(QStringLiteral("checkboxPublic0")))
    , checkboxPublic1(make(QStringLiteral("checkboxPublic1")))
    , makePublic0(make(QStringLiteral("makePublic0")))
    , buttonPrev(make(QStringLiteral("buttonPrev")))
    , buttonNext(make(QStringLiteral("buttonNext")))
    , novideosaved2(make(QStringLiteral("novideosaved2")))
    , msg_savedtocloud2(make(QStringLiteral("msg_savedtocloud2")))
    , msg_nothumbnail(make(QStringLiteral("msg_nothumbnail")))
    , previewBack(make<ImageHolder>(QStringLiteral("previewBack")))
    , previewBack2(make(QStringLiteral("previewBack2")))
    , splashBg3(make(QStringLiteral("splashBg3")))
    , topBlackBarPrefs(make(QStringLiteral("topBlackBarPrefs")))
    , topBlackBarPrefs2(make(QStringLiteral("topBlackBarPrefs2")))
    , preloader3(make(QStringLiteral("preloader3")))
    , txt_mc3(make(QStringLiteral("txt_mc3")))
    , uploadProgressBack(make(QStringLiteral("uploadProgressBack")))
    , statusmsg_connectingtocloud(make(QStringLiteral("statusmsg_connectingtocloud")))
    , statusmsg_savingtocloud(make(QStringLiteral("statusmsg_savingtocloud")))
    , statusBg_main(make(QStringLiteral("statusBg_main")))
    , statusmsg_areyousure(make(QStringLiteral("statusmsg_areyousure")))
    , btn_areyousure_yes(make(QStringLiteral("btn_areyousure_yes")))
    , btn_areyousure_no(make(QStringLiteral("btn_areyousure_no")))
    , statusmsg_offline(make(QStringLiteral("statusmsg_offline")))
    , btn_ok_offline2(make(QStringLiteral("btn_ok_offline2")))
    , btn_mainLogout(make(QStringLiteral("btn_mainLogout")))
    , usernameHolder(make(QStringLiteral("usernameHolder")))
    , versionHolder(make(QStringLiteral("versionHolder")))
    , debugField1(make(QStringLiteral("debugField1")))
    , debugBox1(make(QStringLiteral("debugBox1")))
    , debugBox2(make(QStringLiteral("debugBox2")))
    , debugBox3(make(QStringLiteral("debugBox3")))
    , debugBox4(make(QStringLiteral("debugBox4")))
    , debugBox5(make(QStringLiteral("debugBox5")))
    , msg_noCamera(make(QStringLiteral("msg_noCamera")))
    , msg_logoutFailed(make(QStringLiteral("msg_logoutFailed")))
{
    topmenuRecord->setText(QStringLiteral("Record"));
    topmenuView->setText(QStringLiteral("Videos"));
    topmenuSettings->setText(QStringLiteral("Prefs"));
    initRecordSwitch00->setText(QStringLiteral("Record"));
    initPickerSwitch00->setText(QStringLiteral("Videos"));
    initSettingsSwitch00->setText(QStringLiteral("Prefs"));
    btnMainRecord2->setText(QStringLiteral("Record"));
    revcam_2front->setText(QStringLiteral("Front camera"));
    revcam_2rear->setText(QStringLiteral("Rear camera"));
    btnSharephone->setText(QStringLiteral("Phone"));
    btnSharecloud->setText(QStringLiteral("Cloud"));
    btnPreview->setText(QStringLiteral("Play"));
    btnSendTo999->setText(QStringLiteral("Send"));
    btnDelete->setText(QStringLiteral("Delete"));
    btnStop->setText(QStringLiteral("Stop"));
    checkboxNotify0->setText(QStringLiteral("Delivery notice off"));
    checkboxNotify1->setText(QStringLiteral("Delivery notice on"));
    notifyMe0->setText(QStringLiteral("Notify me"));
    checkboxPublic0->setText(QStringLiteral("Public off"));
    checkboxPublic1->setText(QStringLiteral("Public on"));
    makePublic0->setText(QStringLiteral("Public"));
    buttonPrev->setText(QStringLiteral("Previous"));
    buttonNext->setText(QStringLiteral("Next"));
    novideosaved2->setText(QStringLiteral("No videos saved in the cloud yet."));
    msg_savedtocloud2->setText(QStringLiteral("Your video is saved in the cloud."));
    msg_nothumbnail->setText(QStringLiteral("This video has no thumbnail."));
    statusmsg_connectingtocloud->setText(QStringLiteral("Connecting to cloud..."));
    statusmsg_savingtocloud->setText(QStringLiteral("Saving to cloud..."));
    statusmsg_areyousure->setText(QStringLiteral("Are you sure?"));
    btn_areyousure_yes->setText(QStringLiteral("Yes"));
    btn_areyousure_no->setText(QStringLiteral("No"));
    statusmsg_offline->setText(QStringLiteral("Cannot reach the cloud. Please try again later."));
    btn_ok_offline2->setText(QStringLiteral("OK"));
    btn_mainLogout->setText(QStringLiteral("Log out"));
    msg_noCamera->setText(QStringLiteral("No camera on this device"));
    msg_logoutFailed->setText(
        QStringLiteral("The account could not be removed from this device. Please try again."));
    layOut();
}

namespace {
QString labelName(MainControls::Label which)
{
    static const char* const names[] = { "cdatesHolder", "vcountHolder", "advertHolder" };
    return QString::fromLatin1(names[int(which)]);
}
} // namespace

Control* MainControls::makeLabel(Label which, const QString& text)
{
    auto label = std::make_unique<Control>(labelName(which), m_handlers, nullptr);
    label->setText(text);
    return place(which, std::move(label));
}

ImageHolder* MainControls::makeImageLabel(Label which, const QImage& image)
{
    auto holder = std::make_unique<ImageHolder>(labelName(which), m_handlers, nullptr);
    holder->setImage(image);
    return place(which, std::move(holder));
}

template <typename T> T* MainControls::place(Label which, std::unique_ptr<T> label)
{
    T* placed = label.get();
    // The view may still hold the label replaced this turn of the event loop.
    if (auto old = std::exchange(m_labels[int(which)], std::move(label)))
        old.release()->deleteLater();
    emit runtimeLabelsChanged();
    return placed;
}

void MainControls::removeLabel(Label which)
{
    auto& slot = m_labels[int(which)];
    if (!slot)
        return;
    // The view may still hold the label this turn of the event loop.
    slot.release()->deleteLater();
    emit runtimeLabelsChanged();
}

Control* MainControls::label(Label which) const
{
    return m_labels[int(which)].get();
}

void MainControls::layOut()
{
    topmenuRecord->moveTo(0, 0);
    topmenuView->moveTo(160, 0);
    topmenuSettings->moveTo(320, 0);
    initRecordSwitch00->moveTo(0, 0);
    initPickerSwitch00->moveTo(160, 0);
    initSettingsSwitch00->moveTo(320, 0);
    topBlackBarPrefs->moveTo(0, 70);
    topBlackBarPrefs2->moveTo(0, 76);

    videoCamera->moveTo(60, 120);
    videoCamera2->moveTo(60, 120);
    videoPreview->moveTo(60, 120);
    videoPreview2->moveTo(60, 120);
    previewBack->moveTo(60, 120);
    previewBack2->moveTo(40, 104);
    msg_noCamera->moveTo(60, 220);
    splashBg3->moveTo(0, 70);

    btnMainRecord2->moveTo(190, 560);
    revcam_2front->moveTo(360, 578);
    revcam_2rear->moveTo(360, 578);

    btnSharephone->moveTo(60, 470);
    btnSharecloud->moveTo(250, 470);
    btnPreview->moveTo(50, 560);
    btnSendTo999->moveTo(180, 560);
    btnDelete->moveTo(310, 560);
    btnStop->moveTo(180, 640);
    buttonPrev->moveTo(4, 200);
    buttonNext->moveTo(428, 200);

    checkboxNotify0->moveTo(50, 418);
    checkboxNotify1->moveTo(50, 418);
    notifyMe0->moveTo(108, 420);
    checkboxPublic0->moveTo(270, 418);
    checkboxPublic1->moveTo(270, 418);
    makePublic0->moveTo(328, 420);

    novideosaved2->moveTo(40, 220);
    msg_savedtocloud2->moveTo(40, 380);
    msg_nothumbnail->moveTo(40, 380);

    uploadProgressBack->moveTo(BusyPanelX, BusyPanelY);
    preloader3->moveTo(200, 180);
    txt_mc3->moveTo(200, 180);
    statusmsg_connectingtocloud->moveTo(40, 400);
    statusmsg_savingtocloud->moveTo(40, 400);
    statusBg_main->moveTo(0, 0);
    statusmsg_areyousure->moveTo(20, 330);
    btn_areyousure_yes->moveTo(60, 430);
    btn_areyousure_no->moveTo(250, 430);
    statusmsg_offline->moveTo(20, 330);
    btn_ok_offline2->moveTo(140, 430);

    usernameHolder->moveTo(40, 160);
    versionHolder->moveTo(40, 200);
    msg_logoutFailed->moveTo(40, 250);
    btn_mainLogout->moveTo(90, 340);

    // The diagnostic fields: two rows of three under everything else.
    debugField1->moveTo(8, 764);
    debugBox1->moveTo(164, 764);
    debugBox2->moveTo(320, 764);
    debugBox3->moveTo(8, 780);
    debugBox4->moveTo(164, 780);
    debugBox5->moveTo(320, 780);
}
