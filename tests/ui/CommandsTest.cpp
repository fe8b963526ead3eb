// The menu bar's commands: modes and their marks, Replay, New, About, Exit, and error reports.
#include "WindowFixture.h"

#include "board/BoardState.h"
#include "board/Cells.h"
#include "ui/text/AppTitle.h"
#include "ui/window/MessageBoxes.h"

#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace novenar::testing {
namespace {

// Runs the window's menu actions through the fixture and checks both what the window shows and the
// board's global state. A typical test enters digits with Choose, runs an action with Command,
// then reads Shown(), the board variables or the boxes recorded in Answers. The answer to a box
// must be queued before the box opens, because Answerer fails the test for a window its script
// does not cover. ExpectMode holds the checks that the mode tests share.
class CommandsTest : public WindowFixture {
protected:
    // The mode as the window shows it: label, the one checked item, and whether Replay is on.
    void ExpectMode(QAction* checked, bool editMode)
    {
        EXPECT_EQ(Form->EditLbl->text(), checked->text());
        // Looks at all three items, so a second mark left behind fails just as a missing one does.
        for (QAction* item : {Form->EditModeMenu, Form->CheatModeMenu, Form->GameModeMenu})
            EXPECT_EQ(item->isChecked(), item == checked) << qPrintable(item->objectName());
        EXPECT_EQ(Form->ResetMenu->isEnabled(), !editMode);
        EXPECT_FALSE(Form->ResetMenu->isChecked());
        EXPECT_EQ(board::EditMode, editMode);
    }
};

TEST_F(CommandsTest, ModeMenuSwitchesModesAndKeepsTheDigits)
{
    // The arguments are column, row and digit: this 4 and the later Choose(1, 0, 7) read
    // "47......." in row 0.
    Choose(0, 0, 4);  // a given
    Command(Form->GameModeMenu);
    ExpectMode(Form->GameModeMenu, false);
    // ExpectMode compares the label only with the item's own text, so the literal is what pins the
    // wording.
    EXPECT_EQ(Form->EditLbl->text(), "Игра");
    EXPECT_FALSE(board::HintMode);
    Choose(1, 0, 7);  // the player's

    Command(Form->CheatModeMenu);
    ExpectMode(Form->CheatModeMenu, false);
    EXPECT_EQ(Form->EditLbl->text(), "Игра (с подсказкой)");
    EXPECT_TRUE(board::HintMode);

    Command(Form->EditModeMenu);
    ExpectMode(Form->EditModeMenu, true);
    EXPECT_EQ(Form->EditLbl->text(), "Редактор");
    EXPECT_TRUE(board::HintMode) << "the Editor keeps the hint choice";

    Command(Form->GameModeMenu);
    EXPECT_EQ(Shown()[0], "47.......");
    EXPECT_FALSE(Cell(1, 0)->font().bold()) << "switching modes restyles nothing";
}

TEST_F(CommandsTest, ClickingTheCheckedModeKeepsItChecked)
{
    // The window starts in the Editor, so this already clicks the checked item. A checkable
    // QAction outside an exclusive group would toggle its mark off.
    Command(Form->EditModeMenu);
    ExpectMode(Form->EditModeMenu, true);
    Command(Form->GameModeMenu);
    Command(Form->GameModeMenu);
    ExpectMode(Form->GameModeMenu, false);
}

TEST_F(CommandsTest, ReplayEmptiesThePlayersDigitsOnly)
{
    Choose(0, 0, 1);
    Choose(8, 8, 9);
    Command(Form->GameModeMenu);
    Choose(1, 0, 2);
    Choose(4, 4, 5);
    Cell(4, 4)->SetFontColour(board::Red);  // as a failed check would leave it

    Command(Form->ResetMenu);

    EXPECT_EQ(Shown()[0], "1........");
    EXPECT_EQ(Shown()[4], ".........");
    EXPECT_EQ(Shown()[8], "........9");
    // Four digits were entered, two of them in the Editor, so the count must drop from 4 to 2
    // along with the cells.
    EXPECT_EQ(board::FilledCount, 2);
    ExpectMode(Form->GameModeMenu, false);
}

TEST_F(CommandsTest, ReplayIsDisabledInTheEditor)
{
    Choose(0, 0, 1);
    EXPECT_FALSE(Form->ResetMenu->isEnabled());
    Form->ResetMenu->trigger();  // a disabled item cannot be clicked
    // Lets queued work run first; a Replay that came late would otherwise go unnoticed.
    Settle();
    EXPECT_EQ(Cell(0, 0)->text(), "1");
}

TEST_F(CommandsTest, NewEmptiesTheBoardAndReturnsToTheEditor)
{
    Choose(0, 0, 1);
    Command(Form->CheatModeMenu);
    Choose(1, 0, 2);

    Command(Form->New1);

    ExpectMode(Form->EditModeMenu, true);
    for (const std::string& row : Shown())
        EXPECT_EQ(row, ".........");
    EXPECT_EQ(board::FilledCount, 0);
    // Checked apart from the rows, since a cell that looks empty could still have its 1 recorded
    // as a given.
    EXPECT_EQ(board::Givens[0][0], 0);
}

TEST_F(CommandsTest, AboutShowsFiveLinesInAPlainBox)
{
    // Escape closes a QMessageBox that has a single button, whatever that button is.
    Answers.CloseMessage(Qt::Key_Escape);
    Command(Form->About1);

    ASSERT_EQ(Answers.Messages.size(), 1u);
    const SeenMessage& about = Answers.Messages[0];
    const QStringList lines = about.Text.split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "Novenar");
    EXPECT_EQ(lines[1], "версия 0.1 (18.02.2009)");
    EXPECT_FALSE(lines[2].isEmpty());
    EXPECT_TRUE(lines[3].startsWith("email: "));
    EXPECT_TRUE(lines[4].startsWith("jabber: "));
    EXPECT_EQ(about.Title, ui::ApplicationTitle());
    EXPECT_EQ(about.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(about.Buttons, 1);
    const QPoint screenCentre = QApplication::primaryScreen()->availableGeometry().center();
    const QPoint offCentre = about.Geometry.center() - screenCentre;
    EXPECT_LE(std::abs(offCentre.x()), 2) << "centred on the screen";
    EXPECT_LE(std::abs(offCentre.y()), 2) << "centred on the screen";
}

TEST_F(CommandsTest, AScreenReadersPressReturnsBeforeTheBoxShows)
{
    Answers.CloseMessage();
    PressForAScreenReader(Form->About1);
    // A box run inside the press would have returned only after its answer had been recorded here.
    EXPECT_TRUE(Answers.Messages.empty()) << "the box ran inside the press";

    Settle();
    ASSERT_EQ(Answers.Messages.size(), 1u);
    EXPECT_TRUE(Answers.Messages[0].Text.startsWith("Novenar\n"));
}

TEST_F(CommandsTest, APressWhileAnotherCommandRunsIsDropped)
{
    Choose(0, 0, 1);
    bool answered = false, menuInsideTheBox = false;
    // This runs inside the About box's own loop, so both presses arrive while that command is
    // still under way.
    Answers.Then([&](QWidget* box) {
        PressForAScreenReader(Cell(4, 4));  // a button's press clicks it from a timer
        PressForAScreenReader(Form->New1);
        // Fires at 200 ms, within the 300 ms wait below, and closes any menu that did open so that
        // its loop cannot hold up the test.
        QTimer::singleShot(200, box, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuInsideTheBox = true;
                popup->close();
            }
        });
        QTest::qWait(300);
        answered = true;
        QTest::keyClick(box, Qt::Key_Return);
    });
    Command(Form->About1);
    Settle();

    // Without this, the checks below would also pass if the box had never shown.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(menuInsideTheBox);
    EXPECT_EQ(Shown()[0], "1........") << "New ran inside the box";
    EXPECT_EQ(board::SelCol, 0);
}

TEST_F(CommandsTest, ExitClosesTheWindow)
{
    Command(Form->Exit1);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(CommandsTest, ErrorsAreReportedWithAStopIconAndAFullStop)
{
    // The first text must gain a full stop and the second must not get another.
    for (const char* text : {"Access denied", "No such file."}) {
        Answers.CloseMessage();
        ui::ShowError(Form.get(), QString::fromLatin1(text));
    }
    ASSERT_EQ(Answers.Messages.size(), 2u);
    EXPECT_EQ(Answers.Messages[0].Text, "Access denied.");
    EXPECT_EQ(Answers.Messages[1].Text, "No such file.");
    EXPECT_EQ(Answers.Messages[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Answers.Messages[0].Title, ui::ApplicationTitle());
}

// A window manager puts an icon and three buttons beside a caption, each about as wide as its title
// bar is high, and sets the caption bold. Only a box too narrow for that grows, and only in width.
TEST_F(CommandsTest, MessageBoxesAreWideEnoughForTheirCaption)
{
    const struct {
        const char* Text;
        bool Narrow;
    } cases[] = {
        {"Wrong file!", true},
        {"Нет места на устройстве: файл не сохранён, прежний остался как был.", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        // A reference box with the same title, text and button, to learn the size Qt itself would
        // give it.
        QMessageBox plain(QMessageBox::NoIcon, ui::ApplicationTitle(), text, QMessageBox::Ok, Form.get());
        plain.setTextFormat(Qt::PlainText);
        plain.show();
        const QSize qts = plain.frameGeometry().size();
        // No event loop runs between show and hide, so the answerer's timer cannot meet this box
        // and report it as unexpected.
        plain.hide();
        QFont bold = plain.font();
        bold.setBold(true);
        // With a title bar 24 pixels high, this is the bold caption's width plus 96.
        const int captionRoom = QFontMetrics(bold).horizontalAdvance(plain.windowTitle()) +
                                4 * plain.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &plain);
        // Checks the case's premise: if the fonts or style made the short text's box wide enough
        // already, the growth would not be tested.
        ASSERT_EQ(qts.width() < captionRoom, c.Narrow) << c.Text;

        Answers.CloseMessage();
        ui::ShowMessage(Form.get(), text);
        ASSERT_FALSE(Answers.Messages.empty());
        const QSize seen = Answers.Messages.back().Geometry.size();
        EXPECT_GE(seen.width(), captionRoom) << c.Text;
        EXPECT_EQ(seen.height(), qts.height()) << c.Text;
        // A box that had room enough must keep exactly the width Qt gave it.
        if (!c.Narrow) {
            EXPECT_EQ(seen.width(), qts.width()) << c.Text;
        }
    }
}

TEST(ApplicationTitleTest, ComesFromTheExecutablesName)
{
    // The cases pin two rules: the name ends at its first dot, so "My.Puzzle.exe" gives "My", and
    // a name all in capitals keeps only its first one, in Cyrillic too, while "novenar" stays as
    // it is.
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/Novenar", "Novenar"},
        {"C:/Games/Novenar.exe", "Novenar"},
        {"C:/Games/NOVENAR.EXE", "Novenar"},
        {"novenar", "novenar"},
        {"/opt/My.Puzzle.exe", "My"},
        {"/opt/СУДОКУ.exe", "Судоку"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::ApplicationTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

}  // namespace
}  // namespace novenar::testing
