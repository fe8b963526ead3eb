// The two puzzles the save tests write: the old file's and the new one's, in the file's bytes.
#pragma once

#include <QByteArray>

namespace novenar::testing {

inline const QByteArray OldPuzzle =
    "530070000\r\n600195000\r\n098000060\r\n800060003\r\n400803001\r\n"
    "700020006\r\n060000280\r\n000419005\r\n000080079\r\n";
inline const QByteArray NewPuzzle =
    "100000000\r\n000000000\r\n000000000\r\n000000000\r\n000000000\r\n"
    "000000000\r\n000000000\r\n000000000\r\n000000009\r\n";

}  // namespace novenar::testing
