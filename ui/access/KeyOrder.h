// Keys typed at speed under a screen reader go where they would go without one.
#pragma once

namespace novenar::ui {

// Qt's AT-SPI bridge hands each key over only after the reader has seen it: this keeps the
// keys in the order typed, Alt for the menu bar among them, and sends a key whose window has
// lost the focus since to where a key typed now would go. For the whole application; safe to
// call more than once.
void InstallKeyOrder();

}  // namespace novenar::ui
