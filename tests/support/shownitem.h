#pragma once

#include <QQuickItem>
#include <QString>

// Whether the search looks under hidden items. A user and a screen reader see nothing there,
// but a test may reach an item before it shows.
enum class HiddenItems { Skipped, Searched };

// The item of that name at or under `item` in the visual tree; nullptr when there is none.
// With hidden items skipped it is found as a user sees the window: a hidden item hides all
// that lies under it.
inline QQuickItem* findItemIn(QQuickItem* item, const QString& name, HiddenItems hidden)
{
    if (hidden == HiddenItems::Skipped && !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (auto* child : item->childItems()) {
        if (auto* found = findItemIn(child, name, hidden))
            return found;
    }
    return nullptr;
}

// The shown item of that name at or under `item`; nullptr when none is shown.
inline QQuickItem* shownItem(QQuickItem* item, const QString& name)
{
    return findItemIn(item, name, HiddenItems::Skipped);
}
