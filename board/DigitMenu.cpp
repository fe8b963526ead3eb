// Digits offered for the selected cell.
#include "DigitMenu.h"

#include "BoardState.h"

namespace novenar::board {

void PrepareDigitMenu(DigitMenu& menu)
{
    for (int digit = 1; digit <= 9; ++digit)
        menu.SetItemEnabled(digit, true);
    if (!EditMode && !HintMode)
        return;

    // Values, not Givens: the player's own digits exclude too, the cell's own included.
    auto withhold = [&menu](int digit) {
        if (digit != 0)
            menu.SetItemEnabled(digit, false);
    };
    for (int c = 0; c < Size; ++c)
        withhold(Values[SelRow][c]);
    for (int r = 0; r < Size; ++r)
        withhold(Values[r][SelCol]);
    const int c0 = SelCol - SelCol % 3;
    const int r0 = SelRow - SelRow % 3;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            withhold(Values[r0 + i][c0 + j]);
}

}  // namespace novenar::board
