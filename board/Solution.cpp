// The check of a full board: 27 units, each right when it holds 1..9 once.
#include "Solution.h"

#include "BoardState.h"

#include <string>

namespace novenar::board {

namespace {

constexpr unsigned AllDigits = 0x3FE;  // bits 1..9 set, bit 0 (an empty cell) clear

bool IsPlayerCell(int row, int col)
{
    return Givens[row][col] == 0;
}

void Paint(int row, int col, Colour colour)
{
    if (IsPlayerCell(row, col))
        Buttons[row][col]->SetFontColour(colour);
}

unsigned Bit(int row, int col)
{
    return 1u << Values[row][col];
}

}  // namespace

void CheckSolution(MessageView& messages)
{
    int wrong = 0;

    // Black is given only here, before each row's verdict, so a cell ends red exactly
    // when one of its three units is wrong, whatever an earlier check painted.
    for (int row = 0; row < Size; ++row) {
        unsigned mask = 0;
        for (int col = 0; col < Size; ++col) {
            Paint(row, col, Black);
            mask |= Bit(row, col);
        }
        if (mask != AllDigits) {
            ++wrong;
            for (int col = 0; col < Size; ++col)
                Paint(row, col, Red);
        }
    }

    for (int col = 0; col < Size; ++col) {
        unsigned mask = 0;
        for (int row = 0; row < Size; ++row)
            mask |= Bit(row, col);
        if (mask != AllDigits) {
            ++wrong;
            for (int row = 0; row < Size; ++row)
                Paint(row, col, Red);
        }
    }

    for (int br = 0; br < 3; ++br) {
        for (int bc = 0; bc < 3; ++bc) {
            unsigned mask = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    mask |= Bit(3 * br + i, 3 * bc + j);
            if (mask != AllDigits) {
                ++wrong;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        Paint(3 * br + i, 3 * bc + j, Red);
            }
        }
    }

    messages.ShowMessage(std::string(wrong == 0 ? SolvedText : NotSolvedText));
}

}  // namespace novenar::board
