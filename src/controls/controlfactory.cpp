/*
 * Fills a group gadget by walking its meta-object: every property gets a new control of its
 * declared class. A group that cannot be filled ends the program at once through qFatal, so no
 * half-made screen runs.
 */
#include "controls/controlfactory.h"

#include "controls/imageholder.h"
#include "controls/videosurface.h"

#include <QMetaProperty>

void ControlFactory::makeControls(const QMetaObject& group, void* gadget) const
{
    for (int i = 0; i < group.propertyCount(); ++i) {
        const QMetaProperty property = group.property(i);
        const QMetaObject* type = property.metaType().metaObject();
        if (!type || !type->inherits(&Control::staticMetaObject))
            qFatal("%s::%s is not a control", group.className(), property.name());
        Control* made = control(*type, QString::fromLatin1(property.name()));
        if (!property.writeOnGadget(gadget, QVariant::fromValue(made)))
            qFatal("%s::%s cannot take its control", group.className(), property.name());
    }
}

Control* ControlFactory::control(const QMetaObject& type, const QString& name) const
{
    // The special classes are tested first; any other type becomes a plain Control. The owner, as
    // parent, deletes them.
    if (type.inherits(&VideoSurface::staticMetaObject))
        return new VideoSurface(name, handlers, owner);
    if (type.inherits(&ImageHolder::staticMetaObject))
        return new ImageHolder(name, handlers, owner);
    return new Control(name, handlers, owner);
}
