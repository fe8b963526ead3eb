// Writing digits into cells, keeping FilledCount and the givens in step.
#include "Cells.h"

#include "BoardState.h"

namespace novenar::board {

void ApplyGivenStyle(CellView& view)
{
    view.SetFontSize(14);
    view.SetBold(true);
    view.SetFontColour(Black);
}

void ApplyEntryStyle(CellView& view)
{
    view.SetFontSize(12);
    view.SetBold(false);
    view.SetFontColour(Black);
}

void SetCell(int col, int row, int digit)
{
    const int old = Values[row][col];
    if (digit > 0 && old == 0)
        ++FilledCount;
    else if (digit == 0 && old > 0)
        --FilledCount;

    Values[row][col] = digit;
    if (EditMode)
        Givens[row][col] = digit;

    CellView& view = *Buttons[row][col];
    if (digit != 0) {
        if (EditMode)
            ApplyGivenStyle(view);
        else
            ApplyEntryStyle(view);
        view.SetCaption(std::string(1, static_cast<char>('0' + digit)));
    } else {
        // An emptied cell keeps its font, red or bold included: only the caption goes.
        view.SetCaption(" ");
    }
}

void ClearEntries()
{
    for (int row = 0; row < Size; ++row)
        for (int col = 0; col < Size; ++col)
            if (Givens[row][col] == 0)
                SetCell(col, row, 0);
}

}  // namespace novenar::board
