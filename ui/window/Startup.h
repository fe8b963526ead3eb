// What the program sets up before its window: its language, and what it keeps on the disk.
#pragma once

class QApplication;

namespace novenar::ui {

// Call once, after the application object is made and before any window.
void PrepareApplication(QApplication& application);

}  // namespace novenar::ui
