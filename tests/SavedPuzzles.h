// Puzzles in a saved file's bytes: one already on the disk, and a new one a save writes.
#pragma once

#include <QByteArray>

namespace novenar::testing {

inline const QByteArray SavedPuzzle =
    "530070000\r\n600195000\r\n098000060\r\n800060003\r\n400803001\r\n"
    "700020006\r\n060000280\r\n000419005\r\n000080079\r\n";
inline const QByteArray NewPuzzle =
    "100000000\r\n000000000\r\n000000000\r\n000000000\r\n000000000\r\n"
    "000000000\r\n000000000\r\n000000000\r\n000000009\r\n";

}  // namespace novenar::testing
