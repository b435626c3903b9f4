#include "controls/debugcontrols.h"

#include "controls/controlfactory.h"

DebugControls::DebugControls(const ControlFactory& make)
    : debugField1(make.control(QStringLiteral("debugField1")))
    , debugBox1(make.control(QStringLiteral("debugBox1")))
    , debugBox2(make.control(QStringLiteral("debugBox2")))
    , debugBox3(make.control(QStringLiteral("debugBox3")))
    , debugBox4(make.control(QStringLiteral("debugBox4")))
    , debugBox5(make.control(QStringLiteral("debugBox5")))
{
    debugField1->moveTo(8, 764);
    debugBox1->moveTo(164, 764);
    debugBox2->moveTo(320, 764);
    debugBox3->moveTo(8, 780);
    debugBox4->moveTo(164, 780);
    debugBox5->moveTo(320, 780);
}

void DebugControls::onEntry()
{
    for (auto* field : { debugField1, debugBox1, debugBox2, debugBox3, debugBox4, debugBox5 })
        field->show();
    debugBox4->setText(QStringLiteral("debugBox4"));
    debugBox5->setText(QStringLiteral("debugBox5"));
}
