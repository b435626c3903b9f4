#include "controls/debugcontrols.h"

#include "controls/controlfactory.h"

DebugControls::DebugControls(const ControlFactory& make)
{
    make.makeControls(*this);
    setLooks({
        { debugField1, 8, 764 },
        { debugBox1, 164, 764 },
        { debugBox2, 320, 764 },
        { debugBox3, 8, 780 },
        { debugBox4, 164, 780 },
        { debugBox5, 320, 780 },
    });
}

void DebugControls::onEntry()
{
    showAll({ debugField1, debugBox1, debugBox2, debugBox3, debugBox4, debugBox5 });
    debugBox4->setText(QStringLiteral("debugBox4"));
    debugBox5->setText(QStringLiteral("debugBox5"));
}
