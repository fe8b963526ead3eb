// Playing: the digit menu at the pointer, the digits it offers, the looks and the verdict.
#include "WindowFixture.h"

#include "board/BoardState.h"
#include "board/Cells.h"
#include "ui/text/AppTitle.h"

namespace novenar::testing {
namespace {

using Grid = std::array<std::string, 9>;

// Each string is a row, so cell (3, 0) is Solved[0][3], the 6. Tests blank cells and expect the
// solved verdict once they are filled back, so this must stay a valid solution.
const Grid Solved = {
    "534678912", "672195348", "198342567", "859761423", "426853791",
    "713924856", "961537284", "287419635", "345286179",
};

// Types a grid's digits into the board as the Editor would ('.' or '0' leaves a cell).
void TypeGivens(ui::TMainForm& form, const Grid& grid)
{
    // The mode comes first so that the digits count as givens. The form stays in the editor
    // afterwards; a test that wants a game enters it itself.
    form.EnterEditMode();
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col)
            if (grid[row][col] >= '1' && grid[row][col] <= '9')
                board::SetCell(col, row, grid[row][col] - '0');
}

class PlayTest : public WindowFixture {};

TEST_F(PlayTest, MenuPopsUpAtThePointer)
{
    Choose(2, 1, -1);
    ASSERT_EQ(Answers.Menus.size(), 1u);
    const ui::TCellButton* button = Cell(2, 1);
    EXPECT_EQ(Answers.Menus[0].Position, button->mapToGlobal(button->rect().center()));
    EXPECT_EQ(Cell(2, 1)->text(), " ") << "closing the menu without a choice changes nothing";
    EXPECT_EQ(board::SelCol, 2);
    EXPECT_EQ(board::SelRow, 1);
}

// Place n of `offered` holds digit n when the menu offers it and a dot when it does not:
// "012.45678." lacks 3 and 9. The 0 empties the cell.
struct OfferCase {
    const char* name;
    enum { Editor, Game, Hint } mode;
    int col, row;
    const char* offered;
};

void PrintTo(const OfferCase& c, std::ostream* os)
{
    *os << c.name;
}

class OffersTest : public PlayTest, public ::testing::WithParamInterface<OfferCase> {};

// Givens in row 0 and box 0; the player's 9 at (8, 1).
const Grid Partial = {
    "1...2....", ".3.......", ".........", ".........", ".........",
    ".........", ".........", ".........", ".........",
};

TEST_P(OffersTest, MenuOffersTheRightDigits)
{
    const OfferCase& c = GetParam();
    TypeGivens(*Form, Partial);
    Form->EnterGameMode(false);
    // Set during a game, the 9 is the player's and not a given. It has to outlast the mode change
    // below, since the hint case at (7, 1) expects it to be withheld.
    board::SetCell(8, 1, 9);
    if (c.mode == OfferCase::Editor)
        Form->EnterEditMode();
    else
        Form->EnterGameMode(c.mode == OfferCase::Hint);

    Choose(c.col, c.row, -1);

    ASSERT_EQ(Answers.Menus.size(), 1u);
    EXPECT_EQ(Answers.Menus[0].Offered.toStdString(), c.offered);
}

// At (1, 0), row 0 rules out 1 and 2 and box 0 rules out 3, yet a plain game still offers all ten.
// At (7, 1), row 1 rules out 3 and 9. At the given (0, 0), its own 1 is missing too.
INSTANTIATE_TEST_SUITE_P(
    Modes, OffersTest,
    ::testing::Values(OfferCase{"Game", OfferCase::Game, 1, 0, "0123456789"},
                      OfferCase{"Editor", OfferCase::Editor, 1, 0, "0...456789"},
                      OfferCase{"Hint", OfferCase::Hint, 1, 0, "0...456789"},
                      OfferCase{"HintCountsThePlayersDigits", OfferCase::Hint, 7, 1, "012.45678."},
                      OfferCase{"EditorOnAGivenOffersAllButItsUnits", OfferCase::Editor, 0, 0, "0...456789"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, ChosenDigitTakesTheModesLook)
{
    Choose(0, 0, 5);
    EXPECT_EQ(Cell(0, 0)->text(), "5");
    EXPECT_TRUE(Cell(0, 0)->font().bold());
    EXPECT_EQ(Cell(0, 0)->font().pointSize(), 14);
    EXPECT_EQ(board::Givens[0][0], 5);

    Form->EnterGameMode(false);
    // The answer has to be queued before the click that opens the menu.
    Answers.ChooseInMenu(3, Qt::RightButton);  // either mouse button chooses
    Click(4, 4);
    EXPECT_EQ(Cell(4, 4)->text(), "3");
    EXPECT_FALSE(Cell(4, 4)->font().bold());
    EXPECT_EQ(Cell(4, 4)->font().pointSize(), 12);
    EXPECT_EQ(Colour(4, 4), QColor(0, 0, 0));
    EXPECT_EQ(board::Givens[4][4], 0);
    EXPECT_EQ(board::FilledCount, 2);

    Choose(4, 4, 0);  // "[  ]" empties the cell
    EXPECT_EQ(Cell(4, 4)->text(), " ");
    EXPECT_EQ(board::FilledCount, 1);
    // Emptying an empty cell must not lower the count again: the given 5 alone keeps it at 1.
    Choose(4, 4, 0);
    EXPECT_EQ(Cell(4, 4)->text(), " ");
    EXPECT_EQ(board::FilledCount, 1);
}

TEST_F(PlayTest, GivenCellTakesNoMenuInAGameButDoesInTheEditor)
{
    TypeGivens(*Form, Partial);
    Form->EnterGameMode(true);
    Click(0, 0);
    // Gives a menu time to open, so that finding none means something.
    QTest::qWait(50);
    EXPECT_TRUE(Answers.Menus.empty());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Cell(0, 0)->text(), "1");

    Form->EnterEditMode();
    Choose(0, 0, -1);
    EXPECT_EQ(Answers.Menus.size(), 1u);
}

TEST_F(PlayTest, LastCellTriggersTheCheckAndPaintsWrongUnitsRed)
{
    Grid givens = Solved;
    givens[0][0] = givens[0][3] = '.';  // the 5 and the 6 of row 0 are left to the player
    TypeGivens(*Form, givens);
    Form->EnterGameMode(false);

    Choose(0, 0, 6);  // wrong: the 6 belongs at column 3
    EXPECT_TRUE(Answers.Messages.empty()) << "a board with an empty cell is not judged";
    Answers.ChooseInMenu(5);
    Answers.CloseMessage();
    // Row 0 becomes 634578912, which repeats nothing; the faults lie across it. Column 0 and box 0
    // now hold two 6s, column 3 and box 1 two 5s.
    Click(3, 0);

    ASSERT_EQ(Answers.Messages.size(), 1u);
    const SeenMessage& verdict = Answers.Messages[0];
    EXPECT_EQ(verdict.Text, "Головоломка не решена");
    EXPECT_EQ(verdict.Title, ui::ApplicationTitle());
    EXPECT_EQ(verdict.Title, "ui_tests");
    EXPECT_EQ(verdict.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(verdict.Buttons, 1);
    EXPECT_EQ(Colour(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(Colour(3, 0), QColor(255, 0, 0));
    EXPECT_TRUE(Cell(1, 0)->font().bold()) << "givens keep their look";

    // The board stays full, so every choice is judged again at once.
    for (auto [col, digit] : {std::pair{0, 5}, std::pair{3, 6}}) {
        // The 5 put at column 0 meets the 5 still at column 3, so the second verdict is negative
        // too; the 6 then solves the board.
        Answers.ChooseInMenu(digit);
        Answers.CloseMessage();
        Click(col, 0);
    }
    ASSERT_EQ(Answers.Messages.size(), 3u);
    EXPECT_EQ(Answers.Messages[1].Text, "Головоломка не решена");
    EXPECT_EQ(Answers.Messages[2].Text, "Головоломка разгадана");
    EXPECT_EQ(Colour(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(Colour(3, 0), QColor(0, 0, 0));
}

TEST_F(PlayTest, CheckRunsInTheEditorToo)
{
    Grid givens = Solved;
    givens[8][8] = '.';
    TypeGivens(*Form, givens);
    // TypeGivens left the form in the editor, and 9 is the one digit row 8 lacks.
    Answers.ChooseInMenu(9);
    Answers.CloseMessage(Qt::Key_Escape);
    Click(8, 8);
    ASSERT_EQ(Answers.Messages.size(), 1u);
    EXPECT_EQ(Answers.Messages[0].Text, "Головоломка разгадана");
}

}  // namespace
}  // namespace novenar::testing
