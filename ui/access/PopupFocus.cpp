// The window's word of its activation, dropped while a pop-up of its own has the keyboard.
#include "ui/access/PopupFocus.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

namespace novenar::ui {

namespace {

// Qt sends a window's "active" change as the keyboard leaves it for a pop-up, and the platform
// bridge reads the window's state to tell activation from deactivation: with a pop-up of its
// own up the window still counts as active, so the reader hears it activated.
bool LostToAPopup(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::StateChanged
        || !static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active)
        return false;
    const auto* window = qobject_cast<const QWidget*>(event->object());
    return window && window->isWindow() && window->windowType() != Qt::Popup && QApplication::activePopupWidget();
}

void DropActivationsUnderPopups(QAccessibleEvent* event)
{
    if (LostToAPopup(event))
        return;
    // Qt's own way to the platform is taken when no handler is installed; whichever handler
    // passed the event on (the cells' quiet one, say) is put back after.
    const QAccessible::UpdateHandler installed = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(installed);
}

}  // namespace

void KeepReadersInPopups()
{
    static const bool installed = [] {
        QAccessible::installUpdateHandler(DropActivationsUnderPopups);
        return true;
    }();
    (void)installed;
}

}  // namespace novenar::ui
