/*
 * Combines the control groups into one object and keeps three slots for labels made while the
 * screen runs. Each slot is indexed by Label and owns its control, so making a label again
 * replaces the earlier one. makeLabel() and makeImageLabel() give a label its text or picture
 * before place() swaps it in and signals the view; removeLabel() empties the slot.
 */
#include "controls/maincontrols.h"

#include "controls/controlfactory.h"

// The bases are built before m_handlers is bound, so each factory gets the constructor's parameter
// and not the member.
MainControls::MainControls(const Handlers& handlers, QObject* parent)
    : QObject(parent)
    , MenuControls(ControlFactory { handlers, this })
    , RecordControls(ControlFactory { handlers, this })
    , PreviewControls(ControlFactory { handlers, this })
    , SwitchControls(ControlFactory { handlers, this })
    , BusyControls(ControlFactory { handlers, this })
    , PopupControls(ControlFactory { handlers, this })
    , PrefsControls(ControlFactory { handlers, this })
    , DebugControls(ControlFactory { handlers, this })
    , m_handlers(handlers)
{ }

void MainControls::onEntry()
{
    BusyControls::onEntry();
    SwitchControls::onEntry();
    MenuControls::onEntry();
    RecordControls::onEntry();
    PreviewControls::onEntry();
    PopupControls::onEntry();
    PrefsControls::onEntry();
    DebugControls::onEntry();
}

namespace {
QString labelName(MainControls::Label which)
{
    // Indexed by the value of Label, so the order must follow the enum: Advert is 2 and gives
    // advertHolder.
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
    // Taken before the move empties `label`; the slot stays the owner, so callers must not delete
    // the result.
    T* placed = label.get();
    // The view may still hold the label replaced this turn of the event loop.
    if (auto old = std::exchange(m_labels[int(which)], std::move(label)))
        old.release()->deleteLater();
    emit runtimeLabelsChanged();
    return placed;
}

void MainControls::removeLabel(Label which)
{
    // An empty slot returns before the signal, so a second removal does nothing.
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
