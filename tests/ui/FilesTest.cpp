// File > Open and File > Save as, through their dialogs, on real files.
#include "WindowFixture.h"

#include "board/BoardState.h"
#include "board/Cells.h"
#include "ui/AppTitle.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <cerrno>

namespace novenar::testing {
namespace {

const QByteArray SavedPuzzle =
    "530070000\r\n600195000\r\n098000060\r\n800060003\r\n400803001\r\n"
    "700020006\r\n060000280\r\n000419005\r\n000080079\r\n";

class FilesTest : public WindowFixture {
protected:
    QTemporaryDir Folder;

    QString PathOf(const QString& name) const { return Folder.filePath(name); }

    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray ReadFile(const QString& name) const
    {
        QFile file(PathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void Open(const QString& name)
    {
        Answers.AnswerFileDialog(name.isEmpty() ? name : PathOf(name));
        Command(Form->Open1);
    }

    void SaveAs(const QString& name)
    {
        Answers.AnswerFileDialog(name.isEmpty() ? name : PathOf(name));
        Command(Form->SaveAs1);
    }

    // Runs a file command, answers its dialog with `name` and closes the one message it shows.
    SeenMessage RunToAMessage(QAction* command, const QString& name)
    {
        Answers.AnswerFileDialog(PathOf(name));
        Answers.CloseMessage();
        Command(command);
        EXPECT_EQ(Answers.Messages.size(), 1u);
        return Answers.Messages.empty() ? SeenMessage{} : Answers.Messages.back();
    }

    static void ExpectAnErrorReport(const SeenMessage& message)
    {
        EXPECT_EQ(message.Icon, QMessageBox::Critical);
        EXPECT_EQ(message.Title, ui::ApplicationTitle());
        EXPECT_TRUE(message.Text.endsWith(u'.')) << qPrintable(message.Text);
    }

    // A game in progress: two givens, a player's digit painted red by a failed check.
    void StartAGame()
    {
        Choose(0, 0, 1);
        Choose(8, 8, 9);
        Command(Form->CheatModeMenu);
        Choose(4, 4, 5);
        Cell(4, 4)->SetFontColour(board::Red);
    }

    void ExpectTheGameUntouched()
    {
        EXPECT_EQ(Shown()[0], "1........");
        EXPECT_EQ(Shown()[4], "....5....");
        EXPECT_EQ(Shown()[8], "........9");
        EXPECT_EQ(Colour(4, 4), QColor(255, 0, 0));
        EXPECT_TRUE(Form->CheatModeMenu->isChecked());
        EXPECT_EQ(Form->EditLbl->text(), "Игра (с подсказкой)");
        EXPECT_EQ(board::FilledCount, 3);
    }
};

TEST_F(FilesTest, SaveWritesTheGivensOnlyAndAddsTheExtension)
{
    StartAGame();
    SaveAs("puzzle");

    EXPECT_EQ(Answers.Dialogs, std::vector<QString>{"SaveDlg"});
    const QByteArray expected =
        "100000000\r\n000000000\r\n000000000\r\n000000000\r\n000000000\r\n"
        "000000000\r\n000000000\r\n000000000\r\n000000009\r\n";
    EXPECT_EQ(ReadFile("puzzle.txt"), expected);
    ExpectTheGameUntouched();
}

TEST_F(FilesTest, SaveReplacesAnExistingFileWithoutAsking)
{
    WriteFile("old.txt", "something else entirely");
    Choose(0, 0, 1);
    SaveAs("old.txt");
    EXPECT_EQ(ReadFile("old.txt").left(11), "100000000\r\n");
    EXPECT_EQ(ReadFile("old.txt").size(), 99);
}

TEST_F(FilesTest, SavedPuzzleOpensAsTheSameGivensInTheGame)
{
    WriteFile("in.txt", SavedPuzzle);
    Open("in.txt");
    SaveAs("out.txt");
    EXPECT_EQ(ReadFile("out.txt"), SavedPuzzle);
    EXPECT_TRUE(Form->GameModeMenu->isChecked());
    EXPECT_EQ(Answers.Dialogs, (std::vector<QString>{"OpenDlg", "SaveDlg"}));
}

TEST_F(FilesTest, SaveOverAReadOnlyFileIsRefusedAndChangesNothing)
{
    WriteFile("locked.txt", "keep me");
    QFile::setPermissions(PathOf("locked.txt"), QFile::ReadOwner | QFile::ReadUser);
    {
        QFile probe(PathOf("locked.txt"));
        if (probe.open(QIODevice::WriteOnly | QIODevice::Append))
            GTEST_SKIP() << "this user may write read-only files (root), so nothing would be refused";
    }
    StartAGame();
    ExpectAnErrorReport(RunToAMessage(Form->SaveAs1, "locked.txt"));
    EXPECT_EQ(ReadFile("locked.txt"), "keep me");
    ExpectTheGameUntouched();
}

TEST_F(FilesTest, SaveIntoAMissingFolderIsReported)
{
    ExpectAnErrorReport(RunToAMessage(Form->SaveAs1, "no/such/folder/p.txt"));
    EXPECT_FALSE(QFile::exists(PathOf("no/such/folder/p.txt")));
}

TEST_F(FilesTest, OpenDuringAGameDiscardsItAndStartsThePlainGame)
{
    StartAGame();
    WriteFile("p.txt", SavedPuzzle);
    Open("p.txt");

    EXPECT_EQ(Shown()[0], "53..7....");
    EXPECT_EQ(Shown()[4], "4..8.3..1");
    EXPECT_EQ(Shown()[8], "....8..79");
    EXPECT_EQ(board::Givens[4][3], 8);
    EXPECT_EQ(board::FilledCount, 30);
    EXPECT_TRUE(Cell(0, 0)->font().bold());
    EXPECT_EQ(Cell(0, 0)->font().pointSize(), 14);
    EXPECT_EQ(Colour(4, 4), QColor(255, 0, 0)) << "an emptied cell keeps its font, but shows nothing";
    EXPECT_EQ(Cell(4, 4)->text(), " ");
    EXPECT_TRUE(Form->GameModeMenu->isChecked());
    EXPECT_FALSE(board::HintMode);
    EXPECT_EQ(Form->EditLbl->text(), "Игра");
    EXPECT_TRUE(Answers.Messages.empty());
}

TEST_F(FilesTest, WrongFileKeepsTheRowsReadAndStillStartsTheGame)
{
    QByteArray bytes = SavedPuzzle;
    bytes[2 * 11 + 4] = 'x';
    WriteFile("bad.txt", bytes);
    const SeenMessage message = RunToAMessage(Form->Open1, "bad.txt");

    EXPECT_EQ(message.Text, "Wrong file!");
    EXPECT_EQ(message.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(message.Title, ui::ApplicationTitle());
    EXPECT_EQ(Shown()[2], ".98......");
    EXPECT_EQ(Shown()[3], "8...6...3");
    EXPECT_TRUE(Form->GameModeMenu->isChecked());
}

TEST_F(FilesTest, FileThatCannotBeOpenedIsReportedAndLeavesTheGame)
{
    StartAGame();
    const SeenMessage message = RunToAMessage(Form->Open1, "missing.txt");

    // The system's own words for a missing file, whichever system it is, ended by one full stop
    // (Windows' own end with one already).
#ifdef Q_OS_WIN
    const QString reason = qt_error_string(2);  // ERROR_FILE_NOT_FOUND
#else
    const QString reason = qt_error_string(ENOENT);
#endif
    EXPECT_EQ(message.Text, reason.endsWith(u'.') ? reason : reason + u'.');
    ExpectAnErrorReport(message);
    ExpectTheGameUntouched();
}

TEST_F(FilesTest, HugeFileWithoutALineEndIsSkippedToItsEnd)
{
    {
        QFile file(PathOf("huge.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("123456789");
        ASSERT_TRUE(file.resize(qint64{256} << 20));  // the rest is zero bytes, and no line end
    }
    EXPECT_EQ(RunToAMessage(Form->Open1, "huge.txt").Text, "Wrong file!");
    EXPECT_EQ(Shown()[0], "123456789");
    EXPECT_EQ(Shown()[1], ".........");
    EXPECT_TRUE(Form->GameModeMenu->isChecked());
}

TEST_F(FilesTest, CancellingEitherDialogChangesNothing)
{
    StartAGame();
    WriteFile("p.txt", SavedPuzzle);
    Open("");
    SaveAs("");
    ExpectTheGameUntouched();
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{"p.txt"});
    EXPECT_EQ(Answers.Dialogs, (std::vector<QString>{"OpenDlg", "SaveDlg"}));
}

}  // namespace
}  // namespace novenar::testing
