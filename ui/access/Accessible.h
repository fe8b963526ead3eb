// What assistive technology sees of the window: the board as a table of boxes of cells.
#pragma once

namespace novenar::ui {

// Teaches Qt's accessibility the window's own interfaces, and keeps keys typed at speed under a
// screen reader going where they would go without one; safe to call more than once.
void InstallAccessibility();

}  // namespace novenar::ui
