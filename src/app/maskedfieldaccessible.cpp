/*
 * Gives password fields an accessibility interface that tells assistive tools their name, state
 * and place but not what was typed. The factory maskedField() answers for a TextInput already in
 * password mode and attaches an EchoModeWatch to one that is not. When the mode later turns to
 * password, the watch drops the interface Qt has cached, so the next query comes back to the
 * factory and gets a MaskedField.
 */
#include "app/maskedfieldaccessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <utility>

namespace {

constexpr int PasswordEcho = 2; // TextInput.Password

class MaskedField : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit MaskedField(QQuickItem* item)
        : QAccessibleObject(item)
    { }

    [[nodiscard]] QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QWindow* window() const override { return item()->window(); }

    // The nearest accessible item that counts this field among its children.
    QAccessibleInterface* parent() const override
    {
        // An ancestor may have an interface and yet not list this field, so it is accepted only if
        // indexOfChild finds the field. This keeps the tree consistent in both directions; failing
        // that, the window is the parent.
        for (auto* up = item()->parentItem(); up; up = up->parentItem()) {
            auto* candidate = QAccessible::queryAccessibleInterface(up);
            if (candidate && candidate->indexOfChild(this) >= 0)
                return candidate;
        }
        return item()->window() ? QAccessible::queryAccessibleInterface(item()->window()) : nullptr;
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override { return QAccessible::EditableText; }

    // Only what the QML set as its Accessible name and description; never the text.
    QString text(QAccessible::Text kind) const override
    {
        // Other kinds, the value among them, map to null and give an empty string, which keeps the
        // typed text out.
        const char* property = kind == QAccessible::Name ? "name"
            : kind == QAccessible::Description           ? "description"
                                                         : nullptr;
        if (!property)
            return {};
        // The attached object holding the QML's Accessible values is a child of the item. Its
        // class is private to Qt, so it is found by class name.
        for (auto* child : object()->children()) {
            if (child->inherits("QQuickAccessibleAttached"))
                return child->property(property).toString();
        }
        return {};
    }

    QAccessible::State state() const override
    {
        const auto* field = item();
        QAccessible::State state;
        state.focusable = true;
        state.focused = field->hasActiveFocus();
        state.editable = true;
        state.passwordEdit = true;
        state.disabled = !field->isEnabled();
        // An item with opacity 0 still counts as visible to Qt Quick, so that case is added.
        state.invisible = !field->isVisible() || qFuzzyIsNull(field->opacity());
        return state;
    }

    QRect rect() const override
    {
        const auto* field = item();
        if (!field->window())
            return {};
        // toAlignedRect rounds outwards: a left edge at 10.4 and a right edge at 30.6 become 10
        // and 31, a width of 21. The window's origin then turns this into screen coordinates.
        const auto scene = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
        return scene.toAlignedRect().translated(field->window()->mapToGlobal(QPoint(0, 0)));
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The text, editable text and value interfaces get null, so tools cannot read the content
        // through them. The cast is needed because the action base sits at another address than
        // the object, which a void pointer would hide.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return { setFocusAction() }; }
    void doAction(const QString& name) override
    {
        if (name == setFocusAction())
            item()->forceActiveFocus();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

bool isMasked(QObject* object)
{
    return object->inherits("QQuickTextInput")
        && object->property("echoMode").toInt() == PasswordEcho;
}

// Qt Quick makes a TextInput's interface as the item is made, before its echo mode is
// set; when the mode turns to password, this drops that interface so the factory is
// asked again.
class EchoModeWatch : public QObject
{
    Q_OBJECT

public:
    // The signal belongs to a private Qt class, so it is looked up through the meta-object, and
    // the slot likewise by its signature. Renaming changed() would break the connection without a
    // compile error.
    explicit EchoModeWatch(QObject* input)
        : QObject(input)
    {
        const auto* meta = input->metaObject();
        const auto echoMode = meta->property(meta->indexOfProperty("echoMode")).notifySignal();
        connect(
            input, echoMode, this, metaObject()->method(metaObject()->indexOfSlot("changed()")));
    }

public slots:
    void changed()
    {
        if (!isMasked(parent()))
            return;
        // The query may itself create the interface, and then the factory already returns a
        // MaskedField. The dynamic_cast leaves that one in place and deletes just a foreign one.
        if (auto* cached = QAccessible::queryAccessibleInterface(parent());
            cached && !dynamic_cast<MaskedField*>(cached))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    }
};

QAccessibleInterface* maskedField(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !item->inherits("QQuickTextInput"))
        return nullptr;
    if (isMasked(item)) {
        // Owned by Qt's cache of interfaces, which deletes it with its item.
        return new MaskedField(item);
    }
    // Qt can ask repeatedly for the same object, once per class it inherits, so an existing watch
    // is looked for first.
    if (!item->findChild<EchoModeWatch*>(QString(), Qt::FindDirectChildrenOnly))
        new EchoModeWatch(item); // a child of the input
    // Null lets Qt go on to its other factories, so unmasked fields keep their usual interface.
    return nullptr;
}

} // namespace

#include "maskedfieldaccessible.moc"

void installMaskedFieldAccessible()
{
    // exchange returns the old value, so the first call installs the factory and later calls do
    // nothing.
    static bool installed = false;
    if (!std::exchange(installed, true))
        QAccessible::installFactory(maskedField);
}
