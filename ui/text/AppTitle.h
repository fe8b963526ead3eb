// The application's title, shown as the caption of every message box.
#pragma once

#include <QString>

namespace novenar::ui {

// The executable's file name without its folder, cut before its first full stop,
// its first character kept and the rest in lower case: ".../Novenar.exe" gives "Novenar".
QString ApplicationTitle(const QString& executablePath);

// ApplicationTitle of the running executable.
QString ApplicationTitle();

}  // namespace novenar::ui
