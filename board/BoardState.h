// The one board of the program: what each cell shows, the givens, the mode and the selection.
#pragma once

#include "Views.h"

#include <cstdint>

namespace novenar::board {

inline constexpr int Size = 9;

// Grids are indexed [row][col]; digits are 0..9, 0 meaning empty.
extern CellView* Buttons[Size][Size];  // not owned: the window owns the buttons
extern std::int32_t Values[Size][Size];
extern std::int32_t Givens[Size][Size];
extern bool EditMode;
extern bool HintMode;  // only consulted when EditMode is false
extern std::int32_t SelCol;
extern std::int32_t SelRow;
extern std::int32_t FilledCount;  // always the number of non-zero Values

}  // namespace novenar::board
