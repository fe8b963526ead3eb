// The program's language: Russian, Qt's own texts included.
#pragma once

#include <QString>

#include <cstdint>

class QCoreApplication;

namespace novenar::ui {

// Installs Qt's Russian translation, built into the program, whatever the system's locale.
// Call before any window is built.
void SpeakRussian(QCoreApplication& application);

// A file's size as the program writes it: "99 Б" below a kibibyte, then "1,46 КБ", "64,00 ГБ"
// in powers of 1024, the number in the program's locale. Qt's own formatting would write
// "1,46 KiB", or "99 байты". bytes is 0 or more.
QString DataSize(std::int64_t bytes);

}  // namespace novenar::ui
