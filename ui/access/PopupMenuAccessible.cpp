// A pop-up menu and its items for screen readers, with the menu's parent widget as its parent.
#include "ui/access/PopupMenuAccessible.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <utility>

namespace novenar::ui {

namespace {

using TPress = std::function<void(QAction*)>;

// An item: its action's caption, state and place on the screen; "Press" is the menu's to answer.
class TMenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TMenuItemAccessible(QMenu* menu, QAction* item, TPress press) : Menu(menu), Item(item), Press(std::move(press)) {}

    // Both pointers turn null when the menu or the action is destroyed, so an interface a reader
    // still holds answers as invalid instead of reaching into freed objects.
    bool isValid() const override { return Menu && Item; }
    QObject* object() const override { return Item; }
    QWindow* window() const override { return Menu ? Menu->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Menu); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && Item ? Item->text() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The action's rectangle is in the menu's own coordinates, and only its corner needs
        // moving: with the menu at (300, 200), an item at (0, 22) sized 120 by 22 is reported at
        // (300, 222), same size.
        const QRect area = Menu->actionGeometry(Item);
        return QRect(Menu->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = !Menu->isVisible() || !Item->isVisible();
        state.focusable = true;
        // Keyboard focus stays with the menu as a whole, so the highlighted action counts as the
        // focused item; the menu's focusChild() goes by the same action.
        state.focused = Menu->isVisible() && Menu->activeAction() == Item;
        state.disabled = !Item->isEnabled();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override
    {
        // Another action name, or an item whose menu or action has gone, does nothing, so the
        // callback never gets a null action.
        if (actionName == pressAction() && isValid())
            Press(Item);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is the second base, at another address than the
        // object's start, and a void pointer would lose that difference.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

private:
    QPointer<QMenu> Menu;
    QPointer<QAction> Item;
    TPress Press;
};

class TPopupMenuAccessible final : public QAccessibleWidget {
public:
    TPopupMenuAccessible(QMenu* menu, TPress press) : QAccessibleWidget(menu, QAccessible::PopupMenu), Press(std::move(press)) {}

    QAccessibleInterface* parent() const override
    {
        QWidget* owner = widget()->parentWidget();
        // The cast gives both branches a common pointer type; a menu without a parent widget falls
        // back to the application.
        return QAccessible::queryAccessibleInterface(owner ? static_cast<QObject*>(owner) : qApp);
    }
    int childCount() const override { return static_cast<int>(Menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> items = Menu()->actions();
        return index >= 0 && index < items.size() ? ItemOf(items.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Positions come from the same action list as in child(), so the two agree; an interface
        // of anything but this menu's actions gives -1.
        return static_cast<int>(Menu()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Readers ask in screen coordinates, while actionAt() takes the menu's own.
        QAction* item = Menu()->actionAt(Menu()->mapFromGlobal(QPoint(x, y)));
        return item ? ItemOf(item) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        QAction* item = Menu()->activeAction();
        return item ? ItemOf(item) : nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a QMenu.
    QMenu* Menu() const { return static_cast<QMenu*>(widget()); }

    TPress Press;

    // One interface an item for its life, as Qt keeps them: a reader knows an item by it.
    QAccessibleInterface* ItemOf(QAction* item) const
    {
        // The first request for an item finds nothing and makes one; registering it hands it to
        // Qt's cache, which finds it by its action from then on and deletes it when the action is
        // destroyed.
        if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(item))
            return known;
        QAccessibleInterface* made = new TMenuItemAccessible(Menu(), item, Press);
        QAccessible::registerAccessibleInterface(made);
        return made;
    }
};

}  // namespace

QAccessibleInterface* NewPopupMenuAccessible(QMenu* menu, std::function<void(QAction*)> press)
{
    return new TPopupMenuAccessible(menu, std::move(press));
}

}  // namespace novenar::ui
