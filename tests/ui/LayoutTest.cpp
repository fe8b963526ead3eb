// The window as it first shows: caption, marks, named controls and the fixed layout.
#include "WindowFixture.h"

#include "board/BoardState.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace novenar::testing {
namespace {

// Pins down the main window's look and starting state through the fixture's `Form`: modes, object
// names, pixel geometry, scrolling, accessible texts, font and icon. GoogleTest builds a new
// fixture object for each test, so a digit chosen in one is no input to another. The expected
// places are worked out from a 32-pixel cell and a 98-pixel box, so a change to either size has to
// be carried through the formulas here. Cells are asked for column first, as `Cell(col, row)`.
class LayoutTest : public WindowFixture {};

TEST_F(LayoutTest, StartsEmptyInTheEditor)
{
    EXPECT_EQ(Form->windowTitle(), "Novenar 0.1");
    // The frame's rectangle, not the client area's: a window frame, where the platform draws one,
    // counts towards the 370 by 378.
    EXPECT_EQ(Form->frameGeometry(), QRect(222, 118, 370, 378));
    EXPECT_EQ(Form->EditLbl->text(), "Редактор");
    EXPECT_TRUE(Form->EditModeMenu->isChecked());
    EXPECT_FALSE(Form->CheatModeMenu->isChecked());
    EXPECT_FALSE(Form->GameModeMenu->isChecked());
    EXPECT_FALSE(Form->ResetMenu->isEnabled());
    EXPECT_TRUE(board::EditMode);
    EXPECT_EQ(board::FilledCount, 0);
    // An empty cell shows one space, so comparing with an empty string would fail.
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col)
            EXPECT_EQ(Cell(col, row)->text(), " ");
}

TEST_F(LayoutTest, ControlsCarryTheirNames)
{
    EXPECT_EQ(Form->objectName(), "MainForm");
    const char* names[] = {
        "EditLbl", "PopupMenu1", "MainMenu", "SaveDlg", "OpenDlg", "File1", "New1", "Open1",
        "SaveAs1", "N2", "Exit1", "N1", "EditModeMenu", "CheatModeMenu", "GameModeMenu",
        "ResetMenu", "About1", "Empty1", "N11", "N21", "N31", "N41", "N51", "N61", "N71",
        "N81", "N91",
    };
    // The search goes by object name through all descendants, so a control that is renamed or
    // loses its parent chain to the form comes back null.
    for (const char* name : names)
        EXPECT_NE(Form->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(Form->SaveDlg->Mode(), ui::TFileDialog::TMode::Save);
    EXPECT_EQ(Form->SaveDlg->DefaultExt, "txt");
    EXPECT_EQ(Form->OpenDlg->Mode(), ui::TFileDialog::TMode::Open);
    EXPECT_EQ(Form->OpenDlg->DefaultExt, "");
    EXPECT_NE(Form->findChild<QLabel*>("EditLbl"), nullptr);
    EXPECT_TRUE(Form->N2->isSeparator());

    QStringList captions;
    for (QAction* item : Form->PopupMenu1->actions())
        captions << item->text();
    // Compared as a whole and in order: an item added, moved or a separator put between them fails
    // here.
    EXPECT_EQ(captions, QStringList({"[  ]", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(LayoutTest, BoxesAndButtonsSitWhereTheyBelong)
{
    QWidget* client = Form->EditLbl->parentWidget();
    EXPECT_EQ(Form->EditLbl->pos(), QPoint(48, 0));
    for (int I = 0; I < 3; ++I)
        for (int J = 0; J < 3; ++J) {
            // Boxes are numbered row by row: I = 1, J = 2 is box 5, at (228, 114). The side of 98
            // is three cells of 32 and a border pixel at each edge.
            QFrame* panel = Form->Board->Box(3 * I + J);
            EXPECT_EQ(panel->geometry(), QRect(32 + 98 * J, 16 + 98 * I, 98, 98));
            EXPECT_EQ(panel->frameWidth(), 1);
            EXPECT_EQ(panel->frameShadow(), QFrame::Plain);
        }
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) {
            ui::TCellButton* button = Cell(col, row);
            // Integer division picks the box: row 4, column 7 gives 4 / 3 * 3 + 7 / 3 = 5.
            QFrame* panel = Form->Board->Box(row / 3 * 3 + col / 3);
            EXPECT_EQ(button->Tag(), col + 16 * row);
            EXPECT_EQ(button->Col(), col);
            EXPECT_EQ(button->Row(), row);
            // Relative to the button's parent, so the border pixel is not in it; the mapping to
            // `client` below adds it.
            EXPECT_EQ(button->geometry(), QRect(32 * (col % 3), 32 * (row % 3), 32, 32));
            EXPECT_TRUE(panel->isAncestorOf(button));
            // Inside the panel's one-pixel border, the buttons of a box touching one another.
            EXPECT_EQ(button->mapTo(client, QPoint(0, 0)), panel->pos() + QPoint(1 + 32 * (col % 3), 1 + 32 * (row % 3)));
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
            EXPECT_FALSE(button->isCheckable());
            EXPECT_FALSE(button->isFlat());
            // Row first here, the reverse of `Cell`.
            EXPECT_EQ(board::Buttons[row][col], button);
        }

    // One cell worked by hand, as a check on the formulas above: 7 + 16 * 4 = 71.
    ui::TCellButton* tag71 = Cell(7, 4);
    EXPECT_EQ(tag71->Tag(), 71);
    EXPECT_TRUE(Form->Board->Box(5)->isAncestorOf(tag71));
    EXPECT_EQ(tag71->pos(), QPoint(32, 32));
}

TEST_F(LayoutTest, NothingMovesWithTheWindowAndASmallWindowScrolls)
{
    // The last cell, measured from the window's corner, would show any shift or stretch of the
    // board.
    auto boardPlace = [this] { return Cell(8, 8)->mapTo(Form.get(), QPoint(0, 0)); };
    const QPoint before = boardPlace();
    auto* scroller = qobject_cast<QScrollArea*>(Form->centralWidget());
    ASSERT_NE(scroller, nullptr);

    Form->resize(700, 600);
    // Lets the pending layout and scroll bar updates run before anything is measured.
    QApplication::processEvents();
    EXPECT_EQ(boardPlace(), before);
    EXPECT_EQ(Cell(8, 8)->size(), QSize(32, 32));
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());

    // Smaller both ways than the board, whose boxes reach to 326 by 310, so both bars are needed.
    Form->resize(200, 150);
    QApplication::processEvents();
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    EXPECT_EQ(Cell(8, 8)->size(), QSize(32, 32));
}

// The name is the content alone, one word for a screen reader's review; the place is told after it.
TEST_F(LayoutTest, CellsSpeakTheirDigitThenTheirPlace)
{
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(Cell(7, 4));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "пусто");
    // Places are told counting from 1: column 7, row 4, box 5 become 8, 5 and 6.
    EXPECT_EQ(cell->text(QAccessible::Description), "Строка 5, столбец 8, квадрат 6. Пустая клетка.");
    Choose(7, 4, 6);
    // Asked through the interface obtained before the digit was chosen, so the texts must follow
    // the cell's present content.
    EXPECT_EQ(cell->text(QAccessible::Name), "6");
    EXPECT_EQ(cell->text(QAccessible::Description), "Строка 5, столбец 8, квадрат 6. Исходная цифра.");  // typed in the Editor
}

TEST_F(LayoutTest, FontAndIcon)
{
    // Qt answers -1 for a font sized in pixels, so the size must be set in points.
    EXPECT_EQ(Form->font().pointSize(), 8);
    EXPECT_EQ(Cell(0, 0)->font().pointSize(), 8);
    const QList<QSize> sizes = Form->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

}  // namespace
}  // namespace novenar::testing
