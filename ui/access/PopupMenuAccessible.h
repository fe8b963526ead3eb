// A pop-up menu as screen readers see it: inside the window it opened from.
#pragma once

class QAccessibleInterface;
class QMenu;

namespace novenar::ui {

// Qt gives a pop-up menu, a window of its own, the application as its parent, which does not
// list it: Orca then takes the menu for a dead object and leaves it out of where-am-I, which
// says the item alone. This one's parent is the menu's parent widget, which should list it
// among its children while it shows; its items are the menu's actions, as Qt's are.
QAccessibleInterface* NewPopupMenuAccessible(QMenu* menu);

}  // namespace novenar::ui
