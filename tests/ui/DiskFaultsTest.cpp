// The file commands on real disks' faults: FIFOs, devices, unreadable files, long reads,
// folders without write permission. Linux only: the faults are made with its own calls.
#include "FilesFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QWindow>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace novenar::testing {
namespace {

class DiskFaultsTest : public FilesFixture {
protected:
    void MakeFifo(const QString& name) { ASSERT_EQ(mkfifo(QFile::encodeName(PathOf(name)).constData(), 0644), 0); }

    bool IsFifo(const QString& name) const
    {
        struct stat status {};
        return lstat(QFile::encodeName(PathOf(name)).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
    }
};

struct OpenFault {
    const char* Name;
    const char* Path;  // made as a FIFO in the test's folder when relative
    const char* Text;  // what the error says, before the full stop that the window adds
};

void PrintTo(const OpenFault& fault, std::ostream* os)
{
    *os << fault.Name;
}

class OpenFaultTest : public DiskFaultsTest, public ::testing::WithParamInterface<OpenFault> {};

// Each is refused, or fails, before the board changes; none may block the window.
TEST_P(OpenFaultTest, IsReportedAndTheGameStays)
{
    const OpenFault& fault = GetParam();
    if (!QString::fromLatin1(fault.Path).startsWith(u'/'))
        MakeFifo(fault.Path);
    StartAGame();
    const SeenMessage message = RunToAMessage(Form->Open1, fault.Path);

    ExpectAnErrorReport(message);
    EXPECT_EQ(message.Text, QString::fromUtf8(fault.Text) + u'.');
    ExpectTheGameUntouched();
}

const OpenFault OpenFaults[] = {
    {"Fifo", "pipe.txt", "Открыть можно только обычный файл: «pipe.txt» — не обычный файл"},
    {"Device", "/dev/zero", "Открыть можно только обычный файл: «zero» — не обычный файл"},
    // A regular file by its type whose every read fails with an input/output error.
    {"ReadFails", "/proc/self/mem", "Не удалось прочитать «/proc/self/mem»: ошибка ввода-вывода"},
};

INSTANTIATE_TEST_SUITE_P(Files, OpenFaultTest, ::testing::ValuesIn(OpenFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DiskFaultsTest, SaveOntoAFifoLeavesItAndTheGame)
{
    MakeFifo("pipe.txt");
    StartAGame();
    const SeenMessage message = RunToAMessage(Form->SaveAs1, "pipe.txt");

    ExpectAnErrorReport(message);
    EXPECT_EQ(message.Text, "Сохранить можно только в обычный файл: «pipe.txt» — не обычный файл.");
    EXPECT_TRUE(IsFifo("pipe.txt"));
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"pipe.txt"});
    ExpectTheGameUntouched();
}

// The program's own file-size limit (ulimit -f) below the file's 99 bytes: the save fails,
// the old file stays, and the program lives on.
class SizeLimitTest : public DiskFaultsTest, public ::testing::WithParamInterface<rlim_t> {};

TEST_P(SizeLimitTest, FailsTheSaveNotTheProgram)
{
    WriteFile("p.txt", SavedPuzzle);
    StartAGame();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = GetParam();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const SeenMessage message = RunToAMessage(Form->SaveAs1, "p.txt");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

    ExpectAnErrorReport(message);
    EXPECT_EQ(message.Text, "Не удалось сохранить «" + PathOf("p.txt") + "»: файл слишком большой.");
    EXPECT_EQ(ReadFile("p.txt"), SavedPuzzle);
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"p.txt"});
    ExpectTheGameUntouched();
}

INSTANTIATE_TEST_SUITE_P(Files, SizeLimitTest, ::testing::Values(0, 50, 98));

TEST_F(DiskFaultsTest, ByteOrderMarkBeforeLfLinesIsSkipped)
{
    WriteFile("bom.txt", "\xEF\xBB\xBF" + QByteArray(SavedPuzzle).replace("\r\n", "\n"));
    StartAGame();
    Open("bom.txt");

    EXPECT_TRUE(Answers.Messages.empty()) << "no \"Wrong file!\"";
    EXPECT_EQ(Shown()[0], "53..7....");
    EXPECT_EQ(Shown()[8], "....8..79");
    EXPECT_EQ(board::FilledCount, 30);
    EXPECT_TRUE(Form->GameModeMenu->isChecked());
}

class LongReadTest : public DiskFaultsTest {
protected:
    void SetUp() override
    {
        DiskFaultsTest::SetUp();
        QFile file(PathOf("huge.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("123456789");
        ASSERT_TRUE(file.resize(qint64{64} << 30));  // sparse: 64 GiB with no line end
    }
};

TEST_F(LongReadTest, ShowsItsProgressAndCancelKeepsTheGame)
{
    StartAGame();
    const std::size_t menus = Answers.Menus.size();
    struct Seen {
        QString Title, Label, Cancel;
        int Value = -1, LaterValue = -1;
        bool CellWentDown = true;
        bool Cancelled = false;
    } seen;
    Answers.AnswerFileDialog(PathOf("huge.txt"));
    Answers.AnswerProgress([this, &seen](QProgressDialog* dialog) {
        seen.Title = dialog->windowTitle();
        seen.Label = dialog->labelText();
        seen.Cancel = dialog->findChild<QPushButton*>()->text();
        seen.Value = dialog->value();
        // The window takes no click meanwhile, nor keeps one for later.
        QTest::mousePress(Cell(2, 2), Qt::LeftButton);
        seen.CellWentDown = Cell(2, 2)->isDown();
        QTest::mouseRelease(Cell(2, 2), Qt::LeftButton);
        // Left to run a while: the value must keep moving, so the window's loop runs.
        QTimer::singleShot(400, dialog, [&seen, dialog] {
            seen.LaterValue = dialog->value();
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            seen.Cancelled = true;
        });
    });
    Command(Form->Open1);
    QTest::qWait(50);

    ASSERT_TRUE(seen.Cancelled) << "the read ended before anyone could cancel it";
    EXPECT_EQ(seen.Title, ui::ApplicationTitle());
    EXPECT_TRUE(seen.Label.startsWith("Чтение файла «huge.txt»\nПрочитано ")) << qPrintable(seen.Label);
    EXPECT_TRUE(seen.Label.endsWith(" из 64,00 ГБ")) << qPrintable(seen.Label);
    EXPECT_EQ(seen.Cancel, "Отмена");
    EXPECT_FALSE(seen.CellWentDown);
    EXPECT_GT(seen.LaterValue, seen.Value);
    EXPECT_TRUE(Answers.Messages.empty());
    EXPECT_EQ(Answers.Menus.size(), menus) << "a click made during the read was replayed";
    ExpectTheGameUntouched();
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(widget)) << "the dialog outlives its read";
}

// Escape, or the dialog's own close button, leaves the read as its Cancel button does.
TEST_F(LongReadTest, EscapeOrClosingTheDialogCancels)
{
    StartAGame();
    // Qt hands Escape to the dialog's shortcut while the dialog is the active window; a key
    // that reaches it otherwise goes to the dialog itself, which rejects.
    const struct {
        const char* Name;
        std::function<void(QProgressDialog*)> Leave;
    } ways[] = {
        {"Escape",
         [](QProgressDialog* dialog) {
             dialog->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
             QTest::keyClick(dialog, Qt::Key_Escape);
         }},
        {"Escape, the window active",
         [this](QProgressDialog* dialog) {
             Form->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
             QTest::keyClick(dialog, Qt::Key_Escape);
         }},
        {"close", [](QProgressDialog* dialog) { dialog->windowHandle()->close(); }},
    };
    for (const auto& way : ways) {
        bool left = false, endedAtOnce = false;
        Answers.AnswerFileDialog(PathOf("huge.txt"));
        Answers.AnswerProgress([&](QProgressDialog* dialog) {
            way.Leave(dialog);
            left = true;
            endedAtOnce = !JobRunning();
        });
        Command(Form->Open1);

        ASSERT_TRUE(left) << way.Name << ": the read ended before anyone could leave it";
        EXPECT_TRUE(endedAtOnce) << way.Name << ": the read went on without its dialog";
        EXPECT_TRUE(Answers.Messages.empty()) << way.Name;
        ExpectTheGameUntouched();
    }
}

TEST_F(LongReadTest, ClosingTheWindowCancelsTheReadAndCloses)
{
    StartAGame();
    Answers.AnswerFileDialog(PathOf("huge.txt"));
    Answers.AnswerProgress([this](QProgressDialog*) { Form->close(); });
    Command(Form->Open1);

    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Answers.Messages.empty());
    ExpectTheGameUntouched();
}

TEST_F(LongReadTest, ALongNameKeepsTheDialogOnTheScreen)
{
    const QString name = QString(120, u'д') + ".txt";  // 244 bytes, near the longest name allowed
    ASSERT_TRUE(QFile::rename(PathOf("huge.txt"), PathOf(name)));
    int width = 0;
    QString label;
    Answers.AnswerFileDialog(PathOf(name));
    Answers.AnswerProgress([&](QProgressDialog* dialog) {
        width = dialog->frameGeometry().width();
        label = dialog->labelText();
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    });
    Command(Form->Open1);

    EXPECT_LT(width, Form->screen()->availableGeometry().width() / 2);
    EXPECT_TRUE(label.contains(u'…')) << qPrintable(label);
}

}  // namespace
}  // namespace novenar::testing
