// The puzzle text file: nine lines of nine digits, the givens of each row.
#pragma once

#include "ByteSource.h"

#include <array>
#include <cstdint>
#include <functional>

namespace novenar::files {

inline constexpr std::size_t PuzzleFileSize = 99;  // nine lines of nine digits and CR LF

// The givens as the file stores them; givens[row][col] is 0..9.
std::array<char, PuzzleFileSize> FormatPuzzle(const std::int32_t (&givens)[9][9]);

struct ReadResult {
    int Rows = 0;      // lines taken, 0..9
    bool Bad = false;  // the file was not well formed: "Wrong file!"
};

// Receives each digit read: col and row 0..8, digit 0..9.
using CellWriter = std::function<void(int col, int row, int digit)>;

// Reads up to nine lines from `source`, handing every digit to `setCell`, row by row.
// Streams: memory stays bounded and time follows the bytes that must be skipped.
ReadResult ReadPuzzle(ByteSource& source, const CellWriter& setCell);

// A whole read kept apart from the board, so that nothing changes until the read has ended.
struct Puzzle {
    std::int32_t Givens[9][9] = {};  // 0 where the file gave no digit
    ReadResult Result;
};

Puzzle ReadPuzzle(ByteSource& source);

}  // namespace novenar::files
