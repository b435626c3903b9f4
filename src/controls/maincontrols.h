#pragma once

#include "controls/imageholder.h"
#include "controls/screen.h"
#include "controls/videosurface.h"

#include <memory>

// Every control of the MainScreen. Its pages are patterns of shown, hidden, wired and
// unwired controls over this one set. The caption line, the view-count line and the
// advert banner are made at run time, at most one of each, and removed by any feature.
class MainControls : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Control* topmenuRecord MEMBER topmenuRecord CONSTANT)
    Q_PROPERTY(Control* topmenuView MEMBER topmenuView CONSTANT)
    Q_PROPERTY(Control* topmenuSettings MEMBER topmenuSettings CONSTANT)
    Q_PROPERTY(Control* initRecordSwitch00 MEMBER initRecordSwitch00 CONSTANT)
    Q_PROPERTY(Control* initPickerSwitch00 MEMBER initPickerSwitch00 CONSTANT)
    Q_PROPERTY(Control* initSettingsSwitch00 MEMBER initSettingsSwitch00 CONSTANT)
    Q_PROPERTY(Control* btnMainRecord2 MEMBER btnMainRecord2 CONSTANT)
    Q_PROPERTY(Control* revcam_2front MEMBER revcam_2front CONSTANT)
    Q_PROPERTY(Control* revcam_2rear MEMBER revcam_2rear CONSTANT)
    Q_PROPERTY(VideoSurface* videoCamera MEMBER videoCamera CONSTANT)
    Q_PROPERTY(VideoSurface* videoCamera2 MEMBER videoCamera2 CONSTANT)
    Q_PROPERTY(VideoSurface* videoPreview MEMBER videoPreview CONSTANT)
    Q_PROPERTY(VideoSurface* videoPreview2 MEMBER videoPreview2 CONSTANT)
    Q_PROPERTY(Control* btnSharephone MEMBER btnSharephone CONSTANT)
    Q_PROPERTY(Control* btnSharecloud MEMBER btnSharecloud CONSTANT)
    Q_PROPERTY(Control* btnPreview MEMBER btnPreview CONSTANT)
    Q_PROPERTY(Control* btnSendTo999 MEMBER btnSendTo999 CONSTANT)
    Q_PROPERTY(Control* btnDelete MEMBER btnDelete CONSTANT)
    Q_PROPERTY(Control* btnStop MEMBER btnStop CONSTANT)
    Q_PROPERTY(Control* checkboxNotify0 MEMBER checkboxNotify0 CONSTANT)
    Q_PROPERTY(Control* checkboxNotify1 MEMBER checkboxNotify1 CONSTANT)
    Q_PROPERTY(Control* notifyMe0 MEMBER notifyMe0 CONSTANT)
    Q_PROPERTY(Control* checkboxPublic0 MEMBER checkboxPublic0 CONSTANT)
    Q_PROPERTY(Control* checkboxPublic1 MEMBER checkboxPublic1 CONSTANT)
    Q_PROPERTY(Control* makePublic0 MEMBER makePublic0 CONSTANT)
    Q_PROPERTY(Control* buttonPrev MEMBER buttonPrev CONSTANT)
    Q_PROPERTY(Control* buttonNext MEMBER buttonNext CONSTANT)
    Q_PROPERTY(Control* novideosaved2 MEMBER novideosaved2 CONSTANT)
    Q_PROPERTY(Control* msg_savedtocloud2 MEMBER msg_savedtocloud2 CONSTANT)
    Q_PROPERTY(Control* msg_nothumbnail MEMBER msg_nothumbnail CONSTANT)
    Q_PROPERTY(ImageHolder* previewBack READ previewBackImage CONSTANT)
    Q_PROPERTY(Control* previewBack2 MEMBER previewBack2 CONSTANT)
    Q_PROPERTY(Control* splashBg3 MEMBER splashBg3 CONSTANT)
    Q_PROPERTY(Control* topBlackBarPrefs MEMBER topBlackBarPrefs CONSTANT)
    Q_PROPERTY(Control* topBlackBarPrefs2 MEMBER topBlackBarPrefs2 CONSTANT)
    Q_PROPERTY(Control* preloader3 MEMBER preloader3 CONSTANT)
    Q_PROPERTY(Control* txt_mc3 MEMBER txt_mc3 CONSTANT)
    Q_PROPERTY(Control* uploadProgressBack MEMBER uploadProgressBack CONSTANT)
    Q_PROPERTY(Control* statusmsg_connectingtocloud MEMBER statusmsg_connectingtocloud CONSTANT)
    Q_PROPERTY(Control* statusmsg_savingtocloud MEMBER statusmsg_savingtocloud CONSTANT)
    Q_PROPERTY(Control* statusBg_main MEMBER statusBg_main CONSTANT)
    Q_PROPERTY(Control* statusmsg_areyousure MEMBER statusmsg_areyousure CONSTANT)
    Q_PROPERTY(Control* btn_areyousure_yes MEMBER btn_areyousure_yes CONSTANT)
    Q_PROPERTY(Control* btn_areyousure_no MEMBER btn_areyousure_no CONSTANT)
    Q_PROPERTY(Control* statusmsg_offline MEMBER statusmsg_offline CONSTANT)
    Q_PROPERTY(Control* btn_ok_offline2 MEMBER btn_ok_offline2 CONSTANT)
    Q_PROPERTY(Control* btn_mainLogout MEMBER btn_mainLogout CONSTANT)
    Q_PROPERTY(Control* usernameHolder MEMBER usernameHolder CONSTANT)
    Q_PROPERTY(Control* versionHolder MEMBER versionHolder CONSTANT)
    Q_PROPERTY(Control* debugField1 MEMBER debugField1 CONSTANT)
    Q_PROPERTY(Control* debugBox1 MEMBER debugBox1 CONSTANT)
    Q_PROPERTY(Control* debugBox2 MEMBER debugBox2 CONSTANT)
    Q_PROPERTY(Control* debugBox3 MEMBER debugBox3 CONSTANT)
    Q_PROPERTY(Control* debugBox4 MEMBER debugBox4 CONSTANT)
    Q_PROPERTY(Control* debugBox5 MEMBER debugBox5 CONSTANT)
    Q_PROPERTY(Control* msg_noCamera MEMBER msg_noCamera CONSTANT)
    Q_PROPERTY(Control* msg_logoutFailed MEMBER msg_logoutFailed CONSTANT)
    Q_PROPERTY(Control* cdatesHolder READ cdatesHolder NOTIFY runtimeLabelsChanged)
    Q_PROPERTY(Control* vcountHolder READ vcountHolder NOTIFY runtimeLabelsChanged)
    Q_PROPERTY(ImageHolder* advertHolder READ advertImage NOTIFY runtimeLabelsChanged)

    // First, so the controls below can be made with it.
    const Handlers& m_handlers;

public:
    MainControls(const Handlers& handlers, QObject* parent);

    Control* topmenuRecord;
    Control* topmenuView;
    Control* topmenuSettings;
    Control* initRecordSwitch00;
    Control* initPickerSwitch00;
    Control* initSettingsSwitch00;
    Control* btnMainRecord2;
    Control* revcam_2front;
    Control* revcam_2rear;
    VideoSurface* videoCamera;
    VideoSurface* videoCamera2;
    VideoSurface* videoPreview;
    VideoSurface* videoPreview2; // the stream of a stored clip
    Control* btnSharephone;
    Control* btnSharecloud;
    Control* btnPreview;
    Control* btnSendTo999;
    Control* btnDelete;
    Control* btnStop;
    Control* checkboxNotify0;
    Control* checkboxNotify1;
    Control* notifyMe0;
    Control* checkboxPublic0;
    Control* checkboxPublic1;
    Control* makePublic0;
    Control* buttonPrev;
    Control* buttonNext;
    Control* novideosaved2;
    Control* msg_savedtocloud2;
    Control* msg_nothumbnail;
    Control* previewBack; // an ImageHolder: see previewBackImage()
    Control* previewBack2;
    Control* splashBg3;
    Control* topBlackBarPrefs;
    Control* topBlackBarPrefs2;
    Control* preloader3;
    Control* txt_mc3;
    Control* uploadProgressBack;
    Control* statusmsg_connectingtocloud;
    Control* statusmsg_savingtocloud;
    Control* statusBg_main;
    Control* statusmsg_areyousure;
    Control* btn_areyousure_yes;
    Control* btn_areyousure_no;
    Control* statusmsg_offline;
    Control* btn_ok_offline2;
    Control* btn_mainLogout;
    Control* usernameHolder;
    Control* versionHolder;
    Control* debugField1;
    Control* debugBox1;
    Control* debugBox2;
    Control* debugBox3;
    Control* debugBox4;
    Control* debugBox5;
    Control* msg_noCamera;
    Control* msg_logoutFailed;

    // The thumbnail panel as the holder of the thumbnail on show.
    [[nodiscard]] ImageHolder* previewBackImage() const
    {
        return static_cast<ImageHolder*>(previewBack);
    }

    enum class Label { Caption, ViewCount, Advert };
    // Makes the label anew (replacing one that exists) showing `text`.
    Control* makeLabel(Label label, const QString& text);
    // Makes the label anew as a holder of `image`.
    ImageHolder* makeImageLabel(Label label, const QImage& image);
    // Removes the label where it exists.
    void removeLabel(Label label);
    [[nodiscard]] Control* label(Label label) const;
    [[nodiscard]] Control* cdatesHolder() const { return label(Label::Caption); }
    [[nodiscard]] Control* vcountHolder() const { return label(Label::ViewCount); }
    [[nodiscard]] Control* advertHolder() const { return label(Label::Advert); }
    // The banner as the holder of its picture, for the view.
    [[nodiscard]] ImageHolder* advertImage() const
    {
        return qobject_cast<ImageHolder*>(label(Label::Advert));
    }

    // Where the busy panel stands while it is on screen: inside the preview frame, clear of
    // the switches and buttons under it.
    static constexpr qreal BusyPanelX = 140;
    static constexpr qreal BusyPanelY = 160;

signals:
    void runtimeLabelsChanged();

private:
    template <typename T = Control> T* make(const QString& name)
    {
        return new T(name, m_handlers, this);
    }
    void layOut();
    template <typename T> T* place(Label label, std::unique_ptr<T> made);

    std::unique_ptr<Control> m_labels[3];
};
