// Writing digits into cells: the only way a digit reaches the board.
#pragma once

#include "Views.h"

namespace novenar::board {

// The look of a digit typed in the Editor: 14 pt bold black.
void ApplyGivenStyle(CellView& view);
// The look of a digit played in a game mode: 12 pt regular black.
void ApplyEntryStyle(CellView& view);

// col and row are 0..8, digit is 0..9 (0 empties the cell); every Buttons entry must be set.
void SetCell(int col, int row, int digit);

// Empties every cell that is not a given.
void ClearEntries();

}  // namespace novenar::board
