// The check of a full board: which cells turn red, which stay black, and the verdict.
#include "BoardFixture.h"
#include "board/Solution.h"

#include <functional>

namespace novenar::testing {
namespace {

using namespace board;

// The colour a FakeCell starts with, neither Red nor Black, so any repainting of a marked cell
// shows.
const Colour Untouched{1, 2, 3};

// Each test fills the board, marks the givens with Untouched, runs CheckSolution, then compares
// the colour of all 81 cells and the last message. Marking must come after the writes, because
// SetCell paints the cell itself.
class SolutionTest : public BoardFixture {
protected:
    FakeMessages Messages;

    // Spreads 16 givens over the board: cell numbers 2, 7, 12 and so on up to 77, counted row by
    // row.
    static bool IsGiven(int col, int row) { return (row * 9 + col) % 5 == 2; }

    // The given cells of `grid` are typed in the Editor and the rest played in the game.
    void PlayWithGivens(const Grid& grid)
    {
        // Each digit goes into exactly one of the two grids, so together they fill the board.
        Grid givens = Empty, entries = Empty;
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col)
                (IsGiven(col, row) ? givens : entries)[row][col] = grid[row][col];
        Play(givens, entries);
        MarkGivens();
    }

    // Lets a test see that a given is never repainted.
    void MarkGivens()
    {
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col)
                if (Givens[row][col] != 0)
                    Cell(col, row).FontColour = Untouched;
    }

    // The predicate may cover givens too: they are expected to stay Untouched whatever it returns.
    void ExpectRedExactly(const std::function<bool(int col, int row)>& red)
    {
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col) {
                const Colour want = Givens[row][col] ? Untouched : red(col, row) ? Red : Black;
                EXPECT_EQ(Cell(col, row).FontColour, want) << "col " << col << " row " << row;
            }
    }

    // Messages pile up over several checks in one test, so the latest one counts.
    std::string Verdict() const { return Messages.Shown.empty() ? "" : Messages.Shown.back(); }
};

TEST_F(SolutionTest, CorrectBoardIsSolvedAndAllBlack)
{
    PlayWithGivens(Solved);
    CheckSolution(Messages);
    ExpectRedExactly([](int, int) { return false; });
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Verdict(), "Головоломка разгадана");
}

TEST_F(SolutionTest, SwappedDigitsInARowRedsTheirColumnsAndBoxes)
{
    Grid swapped = Solved;
    // Row 0 becomes 634578912, still nine different digits, but column 0 now holds 6 twice.
    std::swap(swapped[0][0], swapped[0][3]);  // both player cells, in boxes 0 and 1
    // A given keeps its colour, so a changed cell that was a given could not show red.
    ASSERT_FALSE(IsGiven(0, 0) || IsGiven(3, 0));
    PlayWithGivens(swapped);

    CheckSolution(Messages);

    // The row is still right; columns 0 and 3 and the two top-left boxes are not.
    ExpectRedExactly([](int col, int row) { return col == 0 || col == 3 || (row < 3 && col < 6); });
    EXPECT_EQ(Verdict(), "Головоломка не решена");
}

TEST_F(SolutionTest, BoardOfGivensIsJudgedButNeverRepainted)
{
    struct Case {
        const char* name;
        Grid grid;
        const char* verdict;
    };
    Grid broken = Solved;
    // Row 4 already has a 1 in its last column.
    broken[4][4] = '1';
    for (const Case& c : {Case{"right", Solved, "Головоломка разгадана"},
                          Case{"wrong", broken, "Головоломка не решена"}}) {
        SCOPED_TRACE(c.name);
        // Empties the board and returns to the Editor mode, so that every digit of the next grid
        // is typed as a given.
        SetUp();
        Write(c.grid);
        MarkGivens();
        CheckSolution(Messages);
        ExpectRedExactly([](int, int) { return false; });
        EXPECT_EQ(Verdict(), c.verdict);
    }
}

TEST_F(SolutionTest, SecondCheckAfterAFixTurnsCellsBackToBlack)
{
    Grid twoErrors = Solved;
    twoErrors[0][1] = '5';  // duplicates the 5 beside it
    twoErrors[8][7] = '1';  // duplicates the 1 in its row
    ASSERT_FALSE(IsGiven(1, 0) || IsGiven(7, 8));
    PlayWithGivens(twoErrors);
    // The row, column and box of each wrong cell. They overlap: cell (1, 8) lies in column 1 and
    // in row 8, so it must stay red after the first fix.
    auto nearFirst = [](int col, int row) { return row == 0 || col == 1 || (row < 3 && col < 3); };
    auto nearSecond = [](int col, int row) { return row == 8 || col == 7 || (row > 5 && col > 5); };

    CheckSolution(Messages);
    ExpectRedExactly([&](int col, int row) { return nearFirst(col, row) || nearSecond(col, row); });

    // PlayWithGivens left the game mode on, so this is a player's write and the cell does not
    // become a given.
    SetCell(1, 0, Solved[0][1] - '0');
    CheckSolution(Messages);
    ExpectRedExactly(nearSecond);
    EXPECT_EQ(Verdict(), "Головоломка не решена");

    SetCell(7, 8, Solved[8][7] - '0');
    CheckSolution(Messages);
    ExpectRedExactly([](int, int) { return false; });
    EXPECT_EQ(Verdict(), "Головоломка разгадана");
}

TEST_F(SolutionTest, CheckChangesNoDigit)
{
    Grid broken = Solved;
    // A second 9 in row 2, so the check runs on a board with an error to mark.
    broken[2][2] = '9';
    PlayWithGivens(broken);
    int values[9][9];
    // The nine rows lie one after another in memory, so the board is copied as one run of 81
    // numbers.
    std::copy(&Values[0][0], &Values[0][0] + 81, &values[0][0]);
    const int filled = FilledCount;

    CheckSolution(Messages);

    EXPECT_TRUE(std::equal(&Values[0][0], &Values[0][0] + 81, &values[0][0]));
    EXPECT_EQ(FilledCount, filled);
    EXPECT_EQ(Cell(2, 2).Caption, "9");
}

}  // namespace
}  // namespace novenar::testing
