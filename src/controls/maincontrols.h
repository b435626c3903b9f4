#pragma once

#include "controls/busycontrols.h"
#include "controls/debugcontrols.h"
#include "controls/imageholder.h"
#include "controls/menucontrols.h"
#include "controls/popupcontrols.h"
#include "controls/prefscontrols.h"
#include "controls/previewcontrols.h"
#include "controls/recordcontrols.h"
#include "controls/switchcontrols.h"

#include <memory>

class Handlers;

// Every control of the MainScreen, composed of one group per feature; each group
// declares, makes, places and sets up its own controls. A group is a base here, so the
// features read its controls flat (`c.btnMainRecord2`), and a gadget that the view reads
// as a value with typed members (`controls.record.btnMainRecord2`), each name checked by
// qmllint. The pages are patterns of shown, hidden, wired and unwired controls over this
// one set. The caption line, the view-count line and the advert banner are made at run
// time, at most one of each, and removed by any feature.
class MainControls : public QObject,
                     public MenuControls,
                     public RecordControls,
                     public PreviewControls,
                     public SwitchControls,
                     public BusyControls,
                     public PopupControls,
                     public PrefsControls,
                     public DebugControls
{
    Q_OBJECT
    Q_PROPERTY(MenuControls menu READ menu CONSTANT)
    Q_PROPERTY(RecordControls record READ record CONSTANT)
    Q_PROPERTY(PreviewControls preview READ preview CONSTANT)
    Q_PROPERTY(SwitchControls switches READ switches CONSTANT)
    Q_PROPERTY(BusyControls busy READ busy CONSTANT)
    Q_PROPERTY(PopupControls popups READ popups CONSTANT)
    Q_PROPERTY(PrefsControls prefs READ prefs CONSTANT)
    Q_PROPERTY(DebugControls debug READ debug CONSTANT)
    Q_PROPERTY(Control* cdatesHolder READ cdatesHolder NOTIFY runtimeLabelsChanged)
    Q_PROPERTY(Control* vcountHolder READ vcountHolder NOTIFY runtimeLabelsChanged)
    Q_PROPERTY(ImageHolder* advertHolder READ advertImage NOTIFY runtimeLabelsChanged)

public:
    // Only a reference to `handlers` is kept, here and for the labels made later, so the table
    // must outlive this object.
    MainControls(const Handlers& handlers, QObject* parent);

    [[nodiscard]] MenuControls menu() const { return *this; }
    [[nodiscard]] RecordControls record() const { return *this; }
    [[nodiscard]] PreviewControls preview() const { return *this; }
    [[nodiscard]] SwitchControls switches() const { return *this; }
    [[nodiscard]] BusyControls busy() const { return *this; }
    [[nodiscard]] PopupControls popups() const { return *this; }
    [[nodiscard]] PrefsControls prefs() const { return *this; }
    [[nodiscard]] DebugControls debug() const { return *this; }

    // Every group as the screen opens: all hidden but the record indicator and the
    // diagnostic fields.
    void onEntry();

    // The values 0 to 2 index both m_labels and the name table in labelName(). A new label needs
    // an entry in each, in the same order.
    enum class Label { Caption, ViewCount, Advert };
    // Makes the label anew (replacing one that exists) showing `text`.
    Control* makeLabel(Label label, const QString& text);
    // Makes the label anew as a holder of `image`.
    ImageHolder* makeImageLabel(Label label, const QImage& image);
    // Removes the label where it exists.
    void removeLabel(Label label);
    // Null while the label does not exist, and so are the three shorthands below.
    [[nodiscard]] Control* label(Label label) const;
    [[nodiscard]] Control* cdatesHolder() const { return label(Label::Caption); }
    [[nodiscard]] Control* vcountHolder() const { return label(Label::ViewCount); }
    [[nodiscard]] Control* advertHolder() const { return label(Label::Advert); }
    // The banner as the holder of its picture, for the view.
    [[nodiscard]] ImageHolder* advertImage() const
    {
        // Checked, unlike the cast for previewBack, because the slot may be empty or hold a plain
        // Control from makeLabel(); both give null.
        return qobject_cast<ImageHolder*>(label(Label::Advert));
    }

signals:
    // One signal serves all three labels, so a change to one makes the view read the others again
    // as well.
    void runtimeLabelsChanged();

private:
    template <typename T> T* place(Label label, std::unique_ptr<T> made);

    const Handlers& m_handlers;
    // One slot for each Label, null when the label is absent. Labels still here at destruction are
    // deleted directly, before the fixed controls, because members are destroyed before the
    // QObject base deletes its children.
    std::unique_ptr<Control> m_labels[3];
};
