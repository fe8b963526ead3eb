// A pop-up menu as screen readers see it: inside the window it opened from.
#pragma once

#include <functional>

class QAccessibleInterface;
class QAction;
class QMenu;

namespace novenar::ui {

// Qt gives a pop-up menu, a window of its own, the application as its parent, which does not
// list it: Orca then takes the menu for a dead object and leaves it out of where-am-I, which
// says the item alone. This one's parent is the menu's parent widget, which should list it
// among its children while it shows; its items are the menu's actions, as Qt's are.
// A screen reader's or voice control's "Press" on an item calls `press`, which triggers it or
// decides not to.
QAccessibleInterface* NewPopupMenuAccessible(QMenu* menu, std::function<void(QAction*)> press);

}  // namespace novenar::ui
