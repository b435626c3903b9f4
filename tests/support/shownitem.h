#pragma once

#include <QQuickItem>
#include <QString>

// The shown item of that name at or under `item`, as a user sees the window: a hidden item
// hides all that lies under it. nullptr when none is shown.
inline QQuickItem* shownItem(QQuickItem* item, const QString& name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (auto* child : item->childItems()) {
        if (auto* found = shownItem(child, name))
            return found;
    }
    return nullptr;
}
