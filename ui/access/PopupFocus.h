// Keeps a screen reader in a pop-up menu while it is open.
#pragma once

namespace novenar::ui {

// A window that hands the keyboard to a pop-up of its own is still the active window, and Qt
// tells screen readers so as the pop-up takes over: Orca hears the window activated, leaves
// the menu for it, and its next click lands on whatever the menu covers. That word is dropped
// while a pop-up is open; safe to call more than once.
void KeepReadersInPopups();

}  // namespace novenar::ui
