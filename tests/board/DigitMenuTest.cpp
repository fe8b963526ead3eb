// The digits the pop-up offers in each mode.
#include "BoardFixture.h"
#include "board/DigitMenu.h"

namespace novenar::testing {
namespace {

using namespace board;

// Editor and Hint each switch on one of the board's two flags; Game leaves both off.
enum class Mode { Editor, Game, Hint };

// One board, one selected cell and the menu expected for it.
struct OfferCase {
    const char* name;
    Mode mode;
    Grid values;
    int col, row;
    const char* offered;  // as FakeMenu::Offered()
};

const Grid Sparse = {
    "1...2....", ".........", "..3......", ".........", ".........",
    ".........", "4........", ".........", "........5",
};

// Row 4 holds 1..4, column 4 holds 5..7, the box holds 8 and 9: nothing is left for (4, 4).
const Grid Crowded = {
    "....5....", "....6....", "....7....", ".........", "12..0.34.",
    "...8.9...", ".........", ".........", ".........",
};

// Row 0 holds 2 twice, as the plain game allows.
const Grid Twice = {
    "2.2......", ".........", ".........", ".........", ".........",
    ".........", ".........", ".........", ".........",
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const OfferCase& c, std::ostream* os)
{
    *os << c.name;
}

class DigitMenuTest : public BoardFixture, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(DigitMenuTest, OffersTheRightDigits)
{
    const OfferCase& c = GetParam();
    // Written before the mode is chosen, while SetUp's Editor mode is still on, so the digits are
    // givens in every case.
    Write(c.values);
    EditMode = c.mode == Mode::Editor;
    HintMode = c.mode == Mode::Hint;
    SelCol = c.col;
    SelRow = c.row;
    FakeMenu menu;
    // Even digits start enabled and odd ones disabled, so the menu must be set both ways: an item
    // left alone would keep a stale state and show in Offered().
    for (int i = 1; i <= 9; ++i)
        menu.Enabled[i] = i % 2 == 0;  // leftovers from an earlier cell

    PrepareDigitMenu(menu);

    EXPECT_EQ(menu.Offered(), c.offered);
    EXPECT_FALSE(menu.Touched[0]) << "the empty item is never touched";
}

// In the Editor case, cell (1, 0) has 1 and 2 in its row and 1 and 3 in its box, so 1, 2 and 3
// become dots. The last argument names each test after its case, so those names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, DigitMenuTest,
    ::testing::Values(
        OfferCase{"GameOffersEverything", Mode::Game, Sparse, 1, 0, "0123456789"},
        OfferCase{"EditorFiltersRowColumnAndBox", Mode::Editor, Sparse, 1, 0, "0...456789"},
        OfferCase{"HintFiltersRowColumnAndBox", Mode::Hint, Sparse, 0, 8, "0.23..6789"},
        OfferCase{"HintBoxOnly", Mode::Hint, Sparse, 1, 1, "0.2.456789"},
        OfferCase{"AllNineTakenLeavesOnlyEmpty", Mode::Hint, Crowded, 4, 4, "0........."},
        OfferCase{"OwnDigitIsWithheldInEditor", Mode::Editor, Sparse, 8, 8, "01234.6789"},
        OfferCase{"OwnDigitIsWithheldInHint", Mode::Hint, Sparse, 2, 2, "0.2.456789"},
        OfferCase{"DigitStandingTwiceIsSimplyWithheld", Mode::Hint, Twice, 8, 0, "01.3456789"},
        OfferCase{"EmptyBoardOffersEverything", Mode::Editor, Empty, 4, 4, "0123456789"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace novenar::testing
