// File > Open and File > Save as, through their dialogs, on real files.
#include "FilesFixture.h"

#include "board/Cells.h"

#include <QDir>

#include <cerrno>

namespace novenar::testing {
namespace {

using FilesTest = FilesFixture;

// The game holds 1 and 9 as givens and a 5 the player entered after switching to the hint game.
// The 5 must stay on the board yet be missing from the file.
TEST_F(FilesTest, SaveWritesTheGivensOnlyAndAddsTheExtension)
{
    StartAGame();
    SaveAs("puzzle");

    EXPECT_EQ(Answers.Dialogs, std::vector<QString>{"SaveDlg"});
    // Nine rows of nine digits, each ended by CR and LF: 9 * 11 = 99 bytes, with 0 for an empty
    // cell. The fifth row is all zeros because the 5 at (4, 4) is not a given.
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
    // The old text is 23 bytes, so a save that added to the file instead of replacing it would
    // leave 122.
    EXPECT_EQ(ReadFile("old.txt").size(), 99);
}

TEST_F(FilesTest, SavedPuzzleOpensAsTheSameGivensInTheGame)
{
    WriteFile("in.txt", SavedPuzzle);
    Open("in.txt");
    SaveAs("out.txt");
    // The comparison is byte for byte, so opening must take in every given and saving must use the
    // same row layout and line ends as the sample.
    EXPECT_EQ(ReadFile("out.txt"), SavedPuzzle);
    EXPECT_TRUE(Form->GameModeMenu->isChecked());
    EXPECT_EQ(Answers.Dialogs, (std::vector<QString>{"OpenDlg", "SaveDlg"}));
}

TEST_F(FilesTest, SaveIntoAMissingFolderOrDriveSaysSo)
{
    const SeenMessage message = RunToAMessage(Form->SaveAs1, "no/such/folder/p.txt");
    ExpectAnErrorReport(message);
    EXPECT_EQ(message.Text, "Не удалось сохранить «" + QDir::toNativeSeparators(PathOf("no/such/folder/p.txt")) +
                                "»: папка не найдена.");
    // A failed save must not create the missing folders on its way.
    EXPECT_FALSE(QFile::exists(PathOf("no/such/folder/p.txt")));
#ifdef Q_OS_WIN
    // RunToAMessage expects exactly one message in the list, so the first one has to go before the
    // second run.
    Answers.Messages.clear();
    EXPECT_EQ(RunToAMessage(Form->SaveAs1, "Q:/p.txt").Text, "Не удалось сохранить «Q:\\p.txt»: диск не найден.");
#endif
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
    // Only the 30 givens of the file count; the three cells filled before are gone from the total.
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
    // A row takes 11 bytes with its line end, so this is byte 26: row 2, column 4, both counted
    // from 0.
    bytes[2 * 11 + 4] = 'x';
    WriteFile("bad.txt", bytes);
    const SeenMessage message = RunToAMessage(Form->Open1, "bad.txt");

    EXPECT_EQ(message.Text, "Wrong file!");
    // This message has no icon and ends in an exclamation mark, so ExpectAnErrorReport would not
    // fit it.
    EXPECT_EQ(message.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(message.Title, ui::ApplicationTitle());
    EXPECT_EQ(Shown()[2], ".98......");
    // Row 3 lies after the bad byte and is still read: one wrong character does not end the
    // loading.
    EXPECT_EQ(Shown()[3], "8...6...3");
    EXPECT_TRUE(Form->GameModeMenu->isChecked());
}

// Unlike a file with wrong contents, which replaces the game, a file that cannot be opened must
// leave the board, colours and mode as they were.
TEST_F(FilesTest, FileThatCannotBeOpenedIsReportedAndLeavesTheGame)
{
    StartAGame();
    const SeenMessage message = RunToAMessage(Form->Open1, "missing.txt");

    EXPECT_EQ(message.Text, "Не удалось открыть «" + QDir::toNativeSeparators(PathOf("missing.txt")) + "»: файл не найден.");
    ExpectAnErrorReport(message);
    ExpectTheGameUntouched();
}

TEST_F(FilesTest, HugeFileWithoutALineEndIsSkippedToItsEnd)
{
    {
        // The block closes the file, and so writes out what is buffered, before the window opens
        // it.
        QFile file(PathOf("huge.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("123456789");
        ASSERT_TRUE(file.resize(qint64{256} << 20));  // the rest is zero bytes, and no line end
    }
    EXPECT_EQ(RunToAMessage(Form->Open1, "huge.txt").Text, "Wrong file!");
    // The nine digits fill the first row. With no line end, the zero bytes all belong to that same
    // line, so the second row stays empty.
    EXPECT_EQ(Shown()[0], "123456789");
    EXPECT_EQ(Shown()[1], ".........");
    EXPECT_TRUE(Form->GameModeMenu->isChecked());
}

// Saving types Typed and expects Saved; opening answers with Saved itself, since only saving adds
// the extension.
struct TypedName {
    const char* Name;
    const char* Typed;
    const char* Saved;  // the file that must hold the puzzle
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of TypedName.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const TypedName& name, std::ostream* os)
{
    *os << name.Name;
}

class TypedNameTest : public FilesFixture, public ::testing::WithParamInterface<TypedName> {
protected:
    // Windows forbids a double quote in a name: there the name is refused and nothing written.
    static bool Forbidden(const QString& name)
    {
#ifdef Q_OS_WIN
        return name.contains(u'"');
#else
        Q_UNUSED(name);
        return false;
#endif
    }

    // The message is the only thing checked here, so callers must queue CloseMessage before they
    // run the command.
    void ExpectRefused(const char* command, const QString& name)
    {
        ASSERT_EQ(Answers.Messages.size(), 1u);
        ExpectAnErrorReport(Answers.Messages[0]);
        EXPECT_EQ(Answers.Messages[0].Text, QString::fromUtf8(command) + " «" +
                                                QDir::toNativeSeparators(PathOf(name)) + "»: недопустимое имя файла.");
    }
};

// The file written is the name typed in the dialog's folder, never one the dialog made of it;
// the files of the names it could have made stay as they are.
TEST_P(TypedNameTest, SavesUnderExactlyThatName)
{
    const TypedName& name = GetParam();
    // These are the names a dialog could get by cutting at a quote, dropping the quotes or losing
    // the dash: a"b.txt could turn into a or b.txt. Their contents show whether one was
    // overwritten.
    const QStringList strangers = {"b.txt", "b", "quoted.txt", "quoted", "a", "a.txt"};
    for (const QString& stranger : strangers)
        WriteFile(stranger, "a file the user never chose");
    Choose(0, 0, 1);
    const QString saved = QString::fromUtf8(name.Saved);
    Answers.AnswerFileDialog(QString::fromUtf8(name.Typed), Folder.path());
    if (Forbidden(saved))
        Answers.CloseMessage();
    Command(Form->SaveAs1);

    for (const QString& stranger : strangers)
        EXPECT_EQ(ReadFile(stranger), "a file the user never chose") << qPrintable(stranger);
    QStringList expected = strangers;
    if (Forbidden(saved))
        return ExpectRefused("Не удалось сохранить", saved);
    expected << saved;
    // The saved name was appended last, and the listing comes sorted by name. Comparing whole
    // lists also catches an extra file left in the folder.
    expected.sort();
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_EQ(ReadFile(saved).left(11), "100000000\r\n");
    EXPECT_TRUE(Answers.Messages.empty());
}

// Whatever the dialog would make of the typed name, the file that opens is the one it names.
TEST_P(TypedNameTest, OpensExactlyThatName)
{
    const TypedName& name = GetParam();
    const QString saved = QString::fromUtf8(name.Saved);
    // A forbidden name cannot be created for the test either; there the command only has to refuse
    // it.
    if (!Forbidden(saved))
        WriteFile(saved, SavedPuzzle);
    // Neither decoy is a puzzle, so opening one by mistake would show a message and the wrong
    // first row.
    WriteFile("b.txt", "a file the user never chose");
    WriteFile("quoted.txt", "a file the user never chose");
    Answers.AnswerFileDialog(saved, Folder.path());
    if (Forbidden(saved))
        Answers.CloseMessage();
    Command(Form->Open1);

    if (Forbidden(saved))
        return ExpectRefused("Не удалось открыть", saved);
    EXPECT_TRUE(Answers.Messages.empty()) << "no \"Wrong file!\"";
    EXPECT_EQ(Shown()[0], "53..7....");
}

// Quotes and spaces are part of the name, and the extension goes after a closing quote: "quoted"
// is saved as "quoted".txt.
const TypedName TypedNames[] = {
    {"QuoteInside", "a\"b.txt", "a\"b.txt"},
    {"QuoteInsideNoExtension", "a\"b", "a\"b.txt"},
    {"QuotedWhole", "\"quoted\"", "\"quoted\".txt"},
    {"Spaces", "  с пробелами  .txt", "  с пробелами  .txt"},
    {"Cyrillic", "лёгкая", "лёгкая.txt"},
    {"LeadingDash", "-b.txt", "-b.txt"},
};

// GoogleTest builds test names from Name, so each must be unique and hold only ASCII letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, TypedNameTest, ::testing::ValuesIn(TypedNames),
                         [](const auto& info) { return std::string(info.param.Name); });

// A job that ends at once shows no progress, then or later: the dialog waits half a second.
TEST_F(FilesTest, QuickJobsShowNoProgress)
{
    WriteFile("p.txt", SavedPuzzle);
    ProgressWatch watch;
    Open("p.txt");
    SaveAs("q.txt");
    // 800 ms outlasts the dialog's half second, so a timer left running by a finished job would
    // still be caught.
    QTest::qWait(800);
    EXPECT_EQ(watch.Shown, 0);
    EXPECT_EQ(ReadFile("q.txt"), SavedPuzzle);
}

TEST_F(FilesTest, CancellingEitherDialogChangesNothing)
{
    StartAGame();
    WriteFile("p.txt", SavedPuzzle);
    // An empty name is handed over as it is, not joined to the folder, and stands for a cancelled
    // dialog.
    Open("");
    SaveAs("");
    ExpectTheGameUntouched();
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{"p.txt"});
    EXPECT_EQ(Answers.Dialogs, (std::vector<QString>{"OpenDlg", "SaveDlg"}));
}

// Root may write where the permissions say no, so these mean something only for an ordinary
// user: scripts/test.sh and scripts/windows.sh run them as one.
class NonRootFilesTest : public FilesFixture {
protected:
    void SetUp() override
    {
        FilesFixture::SetUp();
        WriteFile("probe.txt", "");
        QFile::setPermissions(PathOf("probe.txt"), QFile::ReadOwner);
        bool mayWrite = false;
        {
            // Trying a real write covers any reason the permissions might not bind. The inner
            // block closes the probe before its permissions change again.
            QFile probe(PathOf("probe.txt"));
            mayWrite = probe.open(QIODevice::WriteOnly | QIODevice::Append);
        }
        // Windows does not delete a read-only file, so the write permission comes back first.
        QFile::setPermissions(PathOf("probe.txt"), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(PathOf("probe.txt"));
        if (mayWrite)
            GTEST_SKIP() << "this user may write where the permissions say no (root)";
    }
};

TEST_F(NonRootFilesTest, SaveOverAReadOnlyFileIsRefusedAndChangesNothing)
{
    WriteFile("locked.txt", "keep me");
    QFile::setPermissions(PathOf("locked.txt"), QFile::ReadOwner | QFile::ReadUser);
    StartAGame();
    ExpectAnErrorReport(RunToAMessage(Form->SaveAs1, "locked.txt"));
    EXPECT_EQ(ReadFile("locked.txt"), "keep me");
    ExpectTheGameUntouched();
}

TEST_F(NonRootFilesTest, WritableFileInAReadOnlyFolderIsOverwrittenInPlace)
{
    ASSERT_TRUE(QDir(Folder.path()).mkdir("shelf"));
    WriteFile("shelf/p.txt", "an older puzzle");
    // Without write permission on the folder no file can be created or renamed in it, so the save
    // has to write into the existing file. The execute permission is still needed to reach that
    // file.
    QFile::setPermissions(PathOf("shelf"), QFile::ReadOwner | QFile::ExeOwner);
    Choose(0, 0, 1);
    SaveAs("shelf/p.txt");
    // Restored before the checks, so that the temporary folder can be deleted whatever they find.
    QFile::setPermissions(PathOf("shelf"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(Answers.Messages.empty());
    EXPECT_EQ(ReadFile("shelf/p.txt").left(11), "100000000\r\n");
    EXPECT_EQ(ReadFile("shelf/p.txt").size(), 99);
    EXPECT_EQ(QDir(PathOf("shelf")).entryList(QDir::Files), QStringList{"p.txt"});
}

}  // namespace
}  // namespace novenar::testing
