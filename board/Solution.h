// The check of a full board.
#pragma once

#include "Views.h"

#include <string_view>

namespace novenar::board {

inline constexpr std::string_view SolvedText = "Головоломка разгадана";
inline constexpr std::string_view NotSolvedText = "Головоломка не решена";

// Paints the player's digits red in every wrong row, column and box and black elsewhere,
// then shows the verdict. Givens keep their colour. Meant for a full board.
void CheckSolution(MessageView& messages);

}  // namespace novenar::board
