// The program's language: Russian, Qt's own texts included.
#pragma once

class QCoreApplication;

namespace novenar::ui {

// Installs Qt's Russian translation, built into the program, whatever the system's locale.
// Call before any window is built.
void SpeakRussian(QCoreApplication& application);

}  // namespace novenar::ui
