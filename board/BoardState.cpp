// Storage of the board state; everything starts as zero or false.
#include "BoardState.h"

namespace novenar::board {

CellView* Buttons[Size][Size] = {};
std::int32_t Values[Size][Size] = {};
std::int32_t Givens[Size][Size] = {};
bool EditMode = false;
bool HintMode = false;
std::int32_t SelCol = 0;
std::int32_t SelRow = 0;
std::int32_t FilledCount = 0;

}  // namespace novenar::board
