#pragma once

#include "controls/control.h"

struct ControlFactory;

// The diagnostic fields: two rows of three under everything else.
struct DebugControls
{
    Q_GADGET
    Q_PROPERTY(Control* debugField1 MEMBER debugField1 CONSTANT)
    Q_PROPERTY(Control* debugBox1 MEMBER debugBox1 CONSTANT)
    Q_PROPERTY(Control* debugBox2 MEMBER debugBox2 CONSTANT)
    Q_PROPERTY(Control* debugBox3 MEMBER debugBox3 CONSTANT)
    Q_PROPERTY(Control* debugBox4 MEMBER debugBox4 CONSTANT)
    Q_PROPERTY(Control* debugBox5 MEMBER debugBox5 CONSTANT)

public:
    DebugControls() = default;
    explicit DebugControls(const ControlFactory& make);

    // As the screen opens: shown, the last two naming themselves.
    void onEntry();

    Control* debugField1 = nullptr;
    Control* debugBox1 = nullptr;
    Control* debugBox2 = nullptr;
    Control* debugBox3 = nullptr;
    Control* debugBox4 = nullptr;
    Control* debugBox5 = nullptr;
};
