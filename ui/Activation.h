// Keeps Qt's active window in step with the system's focus.
#pragma once

class QWidget;

namespace novenar::ui {

// When the system gives `window` the focus while a pop-up of another window is still up (a
// file dialog's completion list, closed together with its dialog), Qt ignores that focus and
// later activates nothing: the window would take no keys, and a screen reader would lose it.
// From this call on, such a window is made the active one once the pop-up has gone.
void FollowTheSystemFocus(QWidget* window);

}  // namespace novenar::ui
