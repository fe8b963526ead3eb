// File > Open at every fault point, through the real window: each call the read makes into the
// file's folder failed in turn, blocked, or met by a FIFO swapped in. Run with the
// fault-injection library preloaded (Linux).
#include "FilesFixture.h"

#include "tests/faults/FaultLibrary.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The fault library is loaded before the sanitizer's runtime, which by default insists on
// coming first.
extern "C" const char* __asan_default_options()
{
    return "verify_asan_link_order=0";
}
#endif

namespace novenar::testing {
namespace {

class OpenFaultsTest : public FilesFixture {
protected:
    FaultControls Faults = FaultControls::Find();
    QString Faulty;  // the folder whose calls fail, and its puzzle

    void SetUp() override
    {
        ASSERT_NE(Faults.Arm, nullptr) << "the fault-injection library is not loaded (LD_PRELOAD)";
        FilesFixture::SetUp();
        ASSERT_TRUE(QDir(Folder.path()).mkdir("faulty"));
        Faulty = QDir(Folder.filePath("faulty")).canonicalPath();
        WriteFile(Puzzle(), SavedPuzzle);
    }

    void TearDown() override
    {
        if (Faults.Arm) {
            Faults.Arm("", "", "", 0, "");
            Faults.Release();
        }
        FilesFixture::TearDown();
    }

    QString Puzzle() const { return Faulty + "/p.txt"; }

    // Only the reading thread's calls count: Qt's own threads look at the folder too.
    void Arm(long at, const QString& action) { Faults.Arm(Faulty.toUtf8(), "novenar-read", "", at, action.toUtf8()); }

    bool Loaded() const { return Shown()[0] == "53..7...." && Shown()[8] == "....8..79"; }

    // Runs File > Open on the puzzle and waits for its progress dialog, then hands it over.
    void OpenUntilTheDialog(std::function<void(QProgressDialog*)> action)
    {
        Answers.AnswerFileDialog(Puzzle());
        Answers.AnswerProgress(std::move(action));
        Command(Form->Open1);
    }

    static void ClickCancel(QProgressDialog* dialog)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    }
};

struct FailedRead {
    const char* Name;
    const char* Action;
    const char* Says;  // the end of the error report
};

void PrintTo(const FailedRead& read, std::ostream* os)
{
    *os << read.Name;
}

class EveryCallTest : public OpenFaultsTest, public ::testing::WithParamInterface<FailedRead> {};

// Every call failed in turn: the error is reported and the game stays exactly as it was;
// once no call is left to fail, the puzzle opens.
TEST_P(EveryCallTest, FailedInTurnKeepsTheGame)
{
    Arm(0, "count");
    Open(Puzzle());
    ASSERT_TRUE(Loaded());
    const long calls = Faults.Calls();
    Command(Form->New1);
    StartAGame();

    for (long at = 1; at <= calls; ++at) {
        Arm(at, QString::fromLatin1(GetParam().Action));
        const SeenMessage message = RunToAMessage(Form->Open1, Puzzle());
        ASSERT_TRUE(Faults.Fired()) << "call " << at;
        ExpectAnErrorReport(message);
        EXPECT_TRUE(message.Text.startsWith("Не удалось открыть «" + Puzzle() + "»: ") ||
                    message.Text.startsWith("Не удалось прочитать «" + Puzzle() + "»: "))
            << "call " << at << ": " << qPrintable(message.Text);
        EXPECT_TRUE(message.Text.endsWith(QString::fromUtf8(GetParam().Says))) << qPrintable(message.Text);
        ExpectTheGameUntouched();
        Answers.Messages.clear();
    }
    Arm(calls + 1, QString::fromLatin1(GetParam().Action));
    Open(Puzzle());
    EXPECT_FALSE(Faults.Fired());
    EXPECT_TRUE(Loaded());
    std::printf("%s: %ld fault points swept\n", GetParam().Name, calls);
    EXPECT_GE(calls, 4) << "an open, a look at what was opened, a read and a close at least";
}

const FailedRead FailedReads[] = {
    {"InputOutput", "fail:EIO", "ошибка ввода-вывода."},
    {"NoAccess", "fail:EACCES", "нет доступа."},
    {"NotFound", "fail:ENOENT", "файл не найден."},
};

INSTANTIATE_TEST_SUITE_P(Faults, EveryCallTest, ::testing::ValuesIn(FailedReads),
                         [](const auto& info) { return std::string(info.param.Name); });

class BlockedCallTest : public OpenFaultsTest, public ::testing::WithParamInterface<int> {};

// A call that never returns, as on a stalled network share: Cancel frees the window at once,
// the game is untouched, and the window takes a click within a second.
TEST_P(BlockedCallTest, CancelFreesTheWindowAtOnce)
{
    StartAGame();
    const std::size_t menus = Answers.Menus.size();
    Arm(GetParam(), "block");
    QElapsedTimer sinceCancel;
    OpenUntilTheDialog([&](QProgressDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Faults.Blocked(); }, 5000));
        sinceCancel.start();
        ClickCancel(dialog);
    });
    Answers.ChooseInMenu(-1);
    Click(6, 6);

    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_EQ(Answers.Menus.size(), menus + 1) << "the window took no click";
    EXPECT_TRUE(Faults.Blocked()) << "the call was meant to be still stuck";
    EXPECT_TRUE(Answers.Messages.empty());
    ExpectTheGameUntouched();
}

// At the open, the look at what was opened, and the first read.
INSTANTIATE_TEST_SUITE_P(Faults, BlockedCallTest, ::testing::Values(1, 2, 3));

// The read ends in the very moment the user cancels it: the Cancel wins, whichever of the two
// the window hears first.
TEST_F(OpenFaultsTest, ACancelAsTheReadEndsLoadsNothing)
{
    Arm(0, "count");
    Open(Puzzle());
    const long last = Faults.Calls();  // the close
    for (const bool cancelFirst : {true, false}) {
        Command(Form->New1);
        StartAGame();
        Arm(last, "block");
        OpenUntilTheDialog([&](QProgressDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Faults.Blocked(); }, 5000));
            if (cancelFirst)
                ClickCancel(dialog);
            Faults.Release();
            if (!cancelFirst) {
                // The window hears nothing of the end yet: its loop is not run meanwhile.
                while (Faults.Blocked())
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ClickCancel(dialog);
            }
        });
        QTest::qWait(200);
        EXPECT_TRUE(Answers.Messages.empty()) << cancelFirst;
        ExpectTheGameUntouched();
    }
}

// A screen reader's press, which no modal dialog holds back, runs no command during a read.
TEST_F(OpenFaultsTest, PressesDuringAReadDoNothing)
{
    StartAGame();
    Arm(3, "block");
    bool quiet = false;
    OpenUntilTheDialog([&](QProgressDialog* dialog) {
        PressForAScreenReader(Cell(6, 6));
        PressForAScreenReader(Form->Open1);
        PressForAScreenReader(Form->New1);
        QTest::qWait(300);
        quiet = !QApplication::activePopupWidget() && !QApplication::activeModalWidget();
        ClickCancel(dialog);
    });
    QTest::qWait(200);
    EXPECT_TRUE(quiet) << "a menu or a dialog opened during the read";
    EXPECT_EQ(Answers.Dialogs.size(), 1u);
    ExpectTheGameUntouched();
}

// A FIFO put in the file's place at any call: refused if it is there when the file is opened,
// never read, and nothing waits on it.
TEST_F(OpenFaultsTest, AFifoSwappedInIsNeverRead)
{
    int points = 0;
    for (long at = 1;; ++at) {
        QFile::remove(Puzzle());
        WriteFile(Puzzle(), SavedPuzzle);
        Command(Form->New1);
        Arm(at, "fifo:" + Puzzle());
        Answers.AnswerFileDialog(Puzzle());
        Answers.CloseMessage();
        Command(Form->Open1);
        if (!Faults.Fired()) {
            EXPECT_TRUE(Loaded());
            Answers.Forget();  // the answer to a message that never came
            break;
        }
        ++points;
        if (at == 1) {
            ASSERT_EQ(Answers.Messages.size(), 1u);
            EXPECT_EQ(Answers.Messages[0].Text, "Открыть можно только обычный файл: «p.txt» — не обычный файл.");
            EXPECT_EQ(Shown()[0], ".........");
        } else {
            // Opened before the swap: the file that was there is read to its end.
            EXPECT_TRUE(Answers.Messages.empty()) << "call " << at;
            EXPECT_TRUE(Loaded()) << "call " << at;
            Answers.Forget();  // the answer to a message that never came
        }
        Answers.Messages.clear();
    }
    std::printf("FIFO swapped in: %d fault points swept\n", points);
    EXPECT_GE(points, 4);
}

// The program itself, in a process of its own (see DISABLED_StuckProgram below), with a call
// that stays blocked to the end: closing its window ends it at once.
struct Ending {
    const char* Name;
    const char* Test;  // the scene the child plays
};

void PrintTo(const Ending& ending, std::ostream* os)
{
    *os << ending.Name;
}

class ProgramEndTest : public ::testing::TestWithParam<Ending> {};

TEST_P(ProgramEndTest, ClosingEndsTheProgramWithTheCallStillBlocked)
{
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NOVENAR_FAULT_DIR", QDir(folder.path()).canonicalPath());
    environment.insert("NOVENAR_FAULT_THREAD", "novenar-read");
    environment.insert("NOVENAR_FAULT_AT", "3");
    environment.insert("NOVENAR_FAULT_DO", "block");
    environment.insert("NOVENAR_TEST_FOLDER", QDir(folder.path()).canonicalPath());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", QStringLiteral("--gtest_filter=DISABLED_StuckProgram.") + GetParam().Test});
    QElapsedTimer sinceStart, sinceClose;
    sinceStart.start();
    QByteArray output, faults;
    while (child.state() != QProcess::NotRunning && sinceStart.elapsed() < 60000) {
        child.waitForReadyRead(20);
        output += child.readAllStandardOutput();
        faults += child.readAllStandardError();
        if (!sinceClose.isValid() && output.contains("closing the window"))
            sinceClose.start();
    }
    const qint64 closing = sinceClose.isValid() ? sinceClose.elapsed() : -1;
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the program was left running: " << output.constData();
    }
    output += child.readAllStandardOutput();
    faults += child.readAllStandardError();

    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.constData();
    ASSERT_GE(closing, 0) << output.constData();
    EXPECT_LT(closing, 3000) << "the program waited for the stuck call";
    EXPECT_TRUE(faults.contains("blocked in read")) << faults.constData();
}

const Ending Endings[] = {
    {"CancelledThenClosed", "CancelledThenClosed"},
    {"ClosedBeforeTheProgressShows", "ClosedBeforeTheProgressShows"},
    {"ClosedWhileTheProgressShows", "ClosedWhileTheProgressShows"},
};

INSTANTIATE_TEST_SUITE_P(Faults, ProgramEndTest, ::testing::ValuesIn(Endings),
                         [](const auto& info) { return std::string(info.param.Name); });

// The scenes ProgramEndTest plays in a child process: the window runs the application's own
// loop, as the program does, and the test ends when that loop does.
class DISABLED_StuckProgram : public FilesFixture {
protected:
    QString Path() const { return qEnvironmentVariable("NOVENAR_TEST_FOLDER") + "/p.txt"; }

    void SetUp() override
    {
        FilesFixture::SetUp();
        WriteFile(Path(), SavedPuzzle);
        StartAGame();
    }

    // Closes the window as a window manager does, through the platform.
    void CloseTheWindow()
    {
        std::printf("closing the window\n");
        std::fflush(stdout);
        Form->windowHandle()->close();
    }

    void RunTheProgram()
    {
        QTimer::singleShot(0, Form->Open1, &QAction::trigger);
        QApplication::exec();
        EXPECT_FALSE(Form->isVisible());
    }
};

TEST_F(DISABLED_StuckProgram, CancelledThenClosed)
{
    Answers.AnswerFileDialog(Path());
    Answers.AnswerProgress([this](QProgressDialog* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        QTimer::singleShot(100, Form.get(), [this] { CloseTheWindow(); });
    });
    RunTheProgram();
}

TEST_F(DISABLED_StuckProgram, ClosedBeforeTheProgressShows)
{
    Answers.Then([this](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setText(Path());
        QTest::keyClick(edit, Qt::Key_Return);
        QTimer::singleShot(100, Form.get(), [this] { CloseTheWindow(); });
    });
    RunTheProgram();
}

TEST_F(DISABLED_StuckProgram, ClosedWhileTheProgressShows)
{
    Answers.AnswerFileDialog(Path());
    Answers.AnswerProgress([this](QProgressDialog*) { CloseTheWindow(); });
    RunTheProgram();
}

}  // namespace
}  // namespace novenar::testing
