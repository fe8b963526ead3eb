// What assistive technology sees of the window: the board as a table of boxes of cells.
#pragma once

namespace novenar::ui {

// Teaches Qt's accessibility the window's own interfaces; safe to call more than once.
void InstallAccessibility();

}  // namespace novenar::ui
