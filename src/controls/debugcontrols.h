#pragma once

#include "controls/controlgroup.h"

struct ControlFactory;

// The diagnostic fields: two rows of three under everything else.
struct DebugControls
{
    Q_GADGET

public:
    PELUMO_CONTROL(Control, debugField1);
    PELUMO_CONTROL(Control, debugBox1);
    PELUMO_CONTROL(Control, debugBox2);
    PELUMO_CONTROL(Control, debugBox3);
    PELUMO_CONTROL(Control, debugBox4);
    PELUMO_CONTROL(Control, debugBox5);

    DebugControls() = default;
    explicit DebugControls(const ControlFactory& make);

    // As the screen opens: shown, the last two naming themselves.
    void onEntry();
};
