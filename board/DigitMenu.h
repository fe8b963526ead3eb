// Which digits the pop-up offers for the selected cell.
#pragma once

#include "Views.h"

namespace novenar::board {

// Enables digits 1..9, then, in the Editor and in the hint game, disables every digit
// already standing in the row, column or box of (SelCol, SelRow). Position 0 is left alone.
void PrepareDigitMenu(DigitMenu& menu);

}  // namespace novenar::board
