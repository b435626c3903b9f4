#include "controls/debugcontrols.h"

// As the screen opens: shown, the last two naming themselves.
void DebugControls::onEntry()
{
    showAll({ debugField1, debugBox1, debugBox2, debugBox3, debugBox4, debugBox5 });
    debugBox4->setText(QStringLiteral("debugBox4"));
    debugBox5->setText(QStringLiteral("debugBox5"));
}
