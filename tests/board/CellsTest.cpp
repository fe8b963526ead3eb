// Writing digits: the filled count, the givens and the two looks.
#include "BoardFixture.h"

#include <random>

namespace novenar::testing {
namespace {

using namespace board;

// Each test starts from the empty board that SetUp wires to the fake cells, in the Editor mode.
// The tests write through SetCell or the fixture's helpers, then compare the digits, the givens
// and the count with what the fakes recorded. SetCell and Cell take the column first, while Values
// and Givens are indexed by row first.
class CellsTest : public BoardFixture {};

TEST_F(CellsTest, FilledCountFollowsEveryKindOfWrite)
{
    struct Step {
        const char* name;
        bool editMode;
        int col, row, digit;
        int expectedCount;
    };
    // The steps share one board, so their order matters: each expected count builds on the writes
    // before it. The count goes 0, 1, 1, 2, 2, 1, 1, 0, moving only when a cell passes between
    // empty and filled.
    const Step steps[] = {
        {"zero over empty", true, 0, 0, 0, 0},
        {"digit over empty (editor)", true, 0, 0, 3, 1},
        {"digit over digit", true, 0, 0, 5, 1},
        {"digit over empty (game)", false, 8, 8, 9, 2},
        {"game digit over game digit", false, 8, 8, 1, 2},
        {"zero over a digit (game)", false, 8, 8, 0, 1},
        {"zero over empty again", false, 8, 8, 0, 1},
        {"zero over a given (editor)", true, 0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EditMode = s.editMode;
        SetCell(s.col, s.row, s.digit);
        EXPECT_EQ(FilledCount, s.expectedCount);
        EXPECT_EQ(Values[s.row][s.col], s.digit);
        EXPECT_EQ(Cell(s.col, s.row).Caption, s.digit ? std::string(1, char('0' + s.digit)) : " ");
    }
}

TEST_F(CellsTest, InvariantsHoldOverManyRandomWrites)
{
    // A fixed seed makes mt19937 give the same sequence on every run, so a failure at write i can
    // be repeated.
    std::mt19937 random(20090218);
    for (int i = 0; i < 5000; ++i) {
        EditMode = random() % 3 == 0;
        const int col = random() % 9, row = random() % 9, digit = random() % 10;
        // Such a write would leave Values different from Givens and break the last check in this
        // loop.
        if (!EditMode && Givens[row][col] != 0)
            continue;  // the window never lets a game write over a given
        const int givenBefore = Givens[row][col];
        SetCell(col, row, digit);

        ASSERT_EQ(FilledCount, NonZeroValues()) << "after write " << i;
        // An Editor write stores its digit as the given, zero included; a game write must leave
        // the given as it was.
        ASSERT_EQ(Givens[row][col], EditMode ? digit : givenBefore);
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) {
                // The whole board is scanned after each write, so damage to a cell other than the
                // written one shows too.
                if (Givens[r][c] != 0) {
                    ASSERT_EQ(Values[r][c], Givens[r][c]);
                }
            }
    }
}

TEST_F(CellsTest, EditorDigitTakesTheGivenLookAndBecomesAGiven)
{
    // SetUp left the Editor mode on. Column 2, row 3 is Givens[3][2] below.
    SetCell(2, 3, 7);
    const FakeCell& cell = Cell(2, 3);
    EXPECT_EQ(cell.Caption, "7");
    EXPECT_EQ(cell.FontSize, 14);
    EXPECT_TRUE(cell.Bold);
    EXPECT_EQ(cell.FontColour, Black);
    EXPECT_EQ(Givens[3][2], 7);
}

TEST_F(CellsTest, GameDigitTakesTheEntryLookAndLeavesGivensAlone)
{
    SetCell(2, 3, 7);  // a given, typed in the Editor
    EditMode = false;
    // The cell was bold 14 from the Editor, so the checks below prove that a game write resets the
    // look; cell (5, 5) starts from the fake's defaults.
    SetCell(2, 3, 4);  // a game write over it: the grid of givens never changes in a game
    SetCell(5, 5, 9);
    EXPECT_EQ(Givens[3][2], 7);
    EXPECT_EQ(Givens[5][5], 0);
    for (const FakeCell* cell : {&Cell(2, 3), &Cell(5, 5)}) {
        EXPECT_EQ(cell->FontSize, 12);
        EXPECT_FALSE(cell->Bold);
        EXPECT_EQ(cell->FontColour, Black);
    }
}

TEST_F(CellsTest, EmptyingKeepsTheFontAndShowsASpace)
{
    SetCell(4, 4, 6);  // bold 14
    // Painted by hand, so that a zero write which restyled the cell would be noticed.
    Cell(4, 4).FontColour = Red;
    SetCell(4, 4, 0);
    EXPECT_EQ(Cell(4, 4).Caption, " ");
    EXPECT_EQ(Cell(4, 4).FontSize, 14);
    EXPECT_TRUE(Cell(4, 4).Bold);
    EXPECT_EQ(Cell(4, 4).FontColour, Red);
    EXPECT_EQ(Givens[4][4], 0) << "a zero typed in the Editor clears the given";

    EditMode = false;
    SetCell(4, 4, 2);
    EXPECT_EQ(Cell(4, 4).FontColour, Black) << "the next digit restyles the cell";
    EXPECT_EQ(Cell(4, 4).FontSize, 12);
}

TEST_F(CellsTest, ReplacingADigitRestylesInTheCurrentMode)
{
    EditMode = false;
    SetCell(0, 0, 3);
    EditMode = true;
    // A digit over a digit: the count stays 1 while the given and the look change.
    SetCell(0, 0, 5);  // the player's cell rewritten in the Editor becomes a given
    EXPECT_EQ(FilledCount, 1);
    EXPECT_EQ(Givens[0][0], 5);
    EXPECT_EQ(Cell(0, 0).FontSize, 14);
    EXPECT_TRUE(Cell(0, 0).Bold);
}

TEST_F(CellsTest, ClearEntriesEmptiesOnlyThePlayersDigits)
{
    // Three givens and three entries make a count of 6; clearing the entries must bring it to 3.
    Play({"5........", ".........", ".........", ".........", "....1....",
          ".........", ".........", ".........", "........9"},
         {".1.......", ".........", ".........", ".........", ".........",
          ".........", ".........", ".........", "2......3."});
    Cell(1, 0).FontColour = Red;
    ClearEntries();

    EXPECT_EQ(FilledCount, 3);
    EXPECT_EQ(Values[0][0], 5);
    EXPECT_EQ(Values[4][4], 1);
    EXPECT_EQ(Values[8][8], 9);
    EXPECT_EQ(Values[0][1], 0);
    EXPECT_EQ(Values[8][0], 0);
    EXPECT_EQ(Values[8][7], 0);
    EXPECT_EQ(Cell(1, 0).Caption, " ");
    EXPECT_EQ(Cell(0, 0).Caption, "5");
}

TEST_F(CellsTest, ClearEntriesOnABoardOfGivensChangesNothing)
{
    Write(Solved);
    EditMode = false;
    // Calls grows with every setter call, so equal sums prove that no cell was touched, not even
    // repainted with the same look.
    int callsBefore = 0;
    for (auto& row : Cells)
        for (auto& cell : row)
            callsBefore += cell.Calls;

    ClearEntries();

    int callsAfter = 0;
    for (auto& row : Cells)
        for (auto& cell : row)
            callsAfter += cell.Calls;
    EXPECT_EQ(callsAfter, callsBefore);
    EXPECT_EQ(FilledCount, 81);
}

}  // namespace
}  // namespace novenar::testing
