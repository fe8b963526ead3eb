// Disk jobs at their fault points, through the real window: Save as blocked at every call it
// makes into the file's folder, presses during either job, and the program ended while a job's
// call is still stuck. Run with the fault-injection library preloaded (Linux).
#include "FaultsFixture.h"
#include "Heard.h"

#include "ui/window/MainUn.h"

#include <QLineEdit>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <string>

namespace novenar::testing {
namespace {

// StartAGame's givens, as Save as writes them.
const QByteArray GameSaved = "100000000\r\n" + QByteArray("000000000\r\n").repeated(7) + "000000009\r\n";

struct SaveScene {
    const char* Name;
    bool OverAnOldFile;
    const char* Lacks = "";  // as NOVENAR_FAULT_ALWAYS: "renameat:EPERM" writes the old file in place
};

// What the window says once a save is cancelled, and the reader is back on the board.
const QString SaveKept = "Сохранение отменено, файл не изменён.";
const QString SaveTooLate = "Сохранение уже не отменить: файл «p.txt» может быть изменён.";

void PrintTo(const SaveScene& scene, std::ostream* os)
{
    *os << scene.Name;
}

class BlockedSaveTest : public HeardFixture, public ::testing::WithParamInterface<SaveScene> {
protected:
    void Prepare()
    {
        QFile::remove(Puzzle());
        if (GetParam().OverAnOldFile)
            WriteFile(Puzzle(), SavedPuzzle);
    }

    void ArmTheSave(long at, const char* action)
    {
        Faults.ArmLacking(Faulty.toUtf8(), "novenar-save", "", at, action, GetParam().Lacks);
    }
};

// Each call of the save blocked in turn, as on a stalled share, then cancelled: the dialog says
// the save waits for the disk, Cancel frees the window at once (it takes a click within a
// second), and once the disk answers the cancelled save puts nothing in place, unless the call
// that was stuck came after the save began to change the file (the one that puts the new file
// in place, say). What the window then says of the Cancel is what became of the file.
TEST_P(BlockedSaveTest, CancelFreesTheWindowAndNothingLandsLate)
{
    const bool inPlace = *GetParam().Lacks != 0;
    StartAGame();
    Prepare();
    HeardNotices& heard = *Heard;
    ArmTheSave(0, "count");
    SaveAs(Puzzle());
    ASSERT_EQ(ReadFile(Puzzle()), GameSaved);
    Form->activateWindow();  // the save's word said, as a window manager lets it
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.Of("Сохранено в файл «p.txt».").empty(); }, 5000));
    const long calls = Faults.Calls();

    Heartbeat beat(Form->MainMenu);
    bool placed = false;  // the call that puts the new file in place has come
    std::string swept;
    for (long at = 1; at <= calls; ++at) {
        Prepare();
        const std::size_t menus = Answers.Menus.size();
        const std::size_t said = heard.All.size();
        ArmTheSave(at, "block");
        QElapsedTimer sinceCancel;
        QString label;
        Answers.AnswerFileDialog(Puzzle());
        Answers.AnswerProgress([&](QProgressDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Faults.Blocked(); }, 5000));
            label = dialog->labelText();
            sinceCancel.start();
            ClickCancel(dialog);
        });
        Command(Form->SaveAs1);
        const std::string call = Faults.FiredIn();
        ASSERT_FALSE(call.empty()) << "call " << at << " never came";
        ASSERT_TRUE(sinceCancel.isValid()) << "no progress dialog to cancel: the save held the window in " << call;
        Answers.ChooseInMenu(-1);
        Click(6, 6);
        Form->activateWindow();  // as a window manager does once the dialog has gone

        EXPECT_LT(sinceCancel.elapsed(), 1000) << call;
        EXPECT_EQ(Answers.Menus.size(), menus + 1) << "the window took no click: " << call;
        EXPECT_TRUE(Faults.Blocked()) << "the call was meant to be still stuck: " << call;
        EXPECT_EQ(label, "Сохранение файла «p.txt»\nОжидание ответа от диска…");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.Of(SaveKept, said).empty() || !heard.Of(SaveTooLate, said).empty(); },
                                    5000))
            << call << ": the Cancel went unsaid; said " << qPrintable(heard.Texts(said).join(" | "));
        const bool late = !heard.Of(SaveTooLate, said).empty();
        EXPECT_EQ(heard.Of(SaveKept, said).size() + heard.Of(SaveTooLate, said).size(), 1u) << call;

        Faults.Release();
        ASSERT_TRUE(QTest::qWaitFor([] { return !ThreadRuns("novenar-save"); }, 10000)) << call;
        // The rename over the old file, or the link that names a new one, ends once the disk
        // answers: no Cancel can stop a call already made. Written in place, the file is
        // changed by every call after the save's turn, and by none before it.
        if (inPlace)
            placed = placed || ReadFile(Puzzle()) == GameSaved;
        else
            placed = placed || call == "renameat" || (!GetParam().OverAnOldFile && call == "linkat");
        EXPECT_EQ(late, placed) << call << ": the Cancel was said as " << qPrintable(late ? SaveTooLate : SaveKept);
        if (placed) {
            EXPECT_EQ(InTheFolder(), QStringList{"p.txt"}) << call;
            EXPECT_EQ(ReadFile(Puzzle()), GameSaved) << call;
        } else if (GetParam().OverAnOldFile) {
            EXPECT_EQ(InTheFolder(), QStringList{"p.txt"}) << call;
            EXPECT_EQ(ReadFile(Puzzle()), SavedPuzzle) << call;
        } else {
            EXPECT_EQ(InTheFolder(), QStringList{}) << call;
        }
        EXPECT_TRUE(Answers.Messages.empty()) << call;
        ExpectTheGameUntouched();
        swept += (at > 1 ? " " : "") + call + (placed ? "(placed)" : "(kept)");
    }
    EXPECT_TRUE(placed) << "no call put the new file in place: " << swept;
    const qint64 longest = beat.LongestMs();
    EXPECT_LT(longest, 1000) << "the window's thread was held during a save";
    std::printf("%s: %ld fault points swept: %s; the window's thread held at most %lld ms during a save\n",
                GetParam().Name, calls, swept.c_str(), static_cast<long long>(longest));
}

const SaveScene SaveScenes[] = {
    {"OverAnOldFile", true},
    {"NewFile", false},
    {"InPlace", true, "renameat:EPERM"},  // as in a sticky folder
};

INSTANTIATE_TEST_SUITE_P(Faults, BlockedSaveTest, ::testing::ValuesIn(SaveScenes),
                         [](const auto& info) { return std::string(info.param.Name); });

struct RunningJob {
    const char* Name;
    QAction* ui::TMainForm::*Command;
    const char* Thread;
    const char* Stuck;  // the call that blocks
};

void PrintTo(const RunningJob& job, std::ostream* os)
{
    *os << job.Name;
}

class PressesDuringAJobTest : public FaultsFixture, public ::testing::WithParamInterface<RunningJob> {
protected:
    // Whether a screen reader is told that `control`, an item of the menu bar or a widget, is
    // unavailable.
    static bool Unavailable(QObject* control)
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        if (auto* item = qobject_cast<QAction*>(control)) {
            QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(item->associatedObjects().constFirst());
            for (int i = 0; bar && i < bar->childCount(); ++i)
                if (bar->child(i)->object() == item)
                    accessible = bar->child(i);
        }
        return accessible && accessible->state().disabled;
    }
};

// While a job runs the window takes nothing and runs nothing: the mouse, the keyboard, a
// screen reader's press (which no modal dialog holds back) and its request to open the File
// menu. A screen reader hears the menus and the cells as unavailable meanwhile, and the window
// is whole again after a Cancel.
TEST_P(PressesDuringAJobTest, DoNothing)
{
    StartAGame();
    WriteFile(Puzzle(), SavedPuzzle);
    const std::size_t menus = Answers.Menus.size();
    Arm(GetParam().Thread, 1, "block", GetParam().Stuck);
    QStringList available;  // what a screen reader was told it could use during the job
    bool quiet = false;
    Answers.AnswerFileDialog(Puzzle());
    Answers.AnswerProgress([&](QProgressDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Faults.Blocked(); }, 5000));
        for (QAction* item : Form->MainMenu->actions())
            if (!Unavailable(item))
                available << item->text();
        for (QWidget* cell : {Cell(0, 0), Cell(6, 6)})
            if (!Unavailable(cell))
                available << cell->accessibleName();

        ClickAt(Cell(6, 6));
        ClickAt(Form->MainMenu, Form->MainMenu->actionGeometry(Form->File1->menuAction()).center());
        for (const Qt::Key key : {Qt::Key_Alt, Qt::Key_Down, Qt::Key_Return})
            QTest::keyClick(Form.get(), key);
        PressForAScreenReader(Cell(6, 6));
        PressForAScreenReader(Form->Open1);
        PressForAScreenReader(Form->New1);
        PressForAScreenReader(Form->About1);
        PressForAScreenReader(Form->File1->menuAction(), QAccessibleActionInterface::showMenuAction());
        QTest::qWait(300);
        quiet = !QApplication::activePopupWidget() && !QApplication::activeModalWidget() && !Form->File1->isVisible();
        ClickCancel(dialog);
    });
    Command(Form.get()->*GetParam().Command);
    QTest::qWait(200);

    EXPECT_EQ(available.join(", ").toStdString(), "");
    EXPECT_TRUE(quiet) << "a menu or a dialog opened during the job";
    EXPECT_EQ(Answers.Dialogs.size(), 1u);
    EXPECT_EQ(Answers.Menus.size(), menus);
    ExpectTheGameUntouched();
    EXPECT_EQ(ReadFile(Puzzle()), SavedPuzzle);
    EXPECT_TRUE(Form->MainMenu->isEnabled());
    for (QAction* item : Form->MainMenu->actions())
        EXPECT_FALSE(Unavailable(item)) << qPrintable(item->text());
    EXPECT_FALSE(Unavailable(Cell(6, 6)));
    EXPECT_TRUE(Form->ResetMenu->isEnabled()) << "a game's Replay";
}

const RunningJob RunningJobs[] = {
    {"Read", &ui::TMainForm::Open1, "novenar-read", "read"},
    {"Save", &ui::TMainForm::SaveAs1, "novenar-save", "fsync"},
};

INSTANTIATE_TEST_SUITE_P(Faults, PressesDuringAJobTest, ::testing::ValuesIn(RunningJobs),
                         [](const auto& info) { return std::string(info.param.Name); });

// The program itself, in a process of its own (see DISABLED_StuckProgram below), with a job's
// call held for a second or blocked to the end. Leaving hides the window at once. A read, or a
// save cancelled first, is dropped and the program ends at once, the old file as it was. A
// save the user asked for is finished first, and the program ends when it is: the new file in
// place and nothing of its own beside it, even where the new file has a name from the start (a
// disk without unnamed files), or its failure reported. A disk that never answers keeps the
// program, out of sight, until it does.
struct Ending {
    const char* Name;
    const char* Command;  // the object name of the menu item that starts the job
    const char* Thread;
    const char* Stuck;
    const char* Action;   // block, or hold:<ms>
    const char* Lacks;    // NOVENAR_FAULT_ALWAYS: "O_TMPFILE:EOPNOTSUPP" names the new file from the start
    const char* Leave;    // how the scene leaves: see DISABLED_StuckProgram
    bool Saves;           // whether the new puzzle is in the file afterwards
    const char* Reports = "";  // the end of the report of a save that fails after the window closed
};

void PrintTo(const Ending& ending, std::ostream* os)
{
    *os << ending.Name;
}

class ProgramEndTest : public ::testing::TestWithParam<Ending> {};

TEST_P(ProgramEndTest, LeavingHidesTheWindowAndEndsTheProgramWhenNoSaveIsLeft)
{
    const Ending& ending = GetParam();
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).canonicalPath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NOVENAR_FAULT_DIR", path);
    environment.insert("NOVENAR_FAULT_THREAD", ending.Thread);
    environment.insert("NOVENAR_FAULT_ONLY", ending.Stuck);
    environment.insert("NOVENAR_FAULT_AT", "1");
    environment.insert("NOVENAR_FAULT_DO", ending.Action);
    environment.insert("NOVENAR_FAULT_ALWAYS", ending.Lacks);
    environment.insert("NOVENAR_TEST_FOLDER", path);
    environment.insert("NOVENAR_TEST_COMMAND", ending.Command);
    environment.insert("NOVENAR_TEST_LEAVE", ending.Leave);
    environment.insert("NOVENAR_TEST_REPORT", *ending.Reports ? "1" : "");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_StuckProgram.*"});
    // A disk that never answers keeps the program: it is given 2 s after leaving, then ended.
    const bool neverAnswers = QByteArray(ending.Action) == "block" && ending.Saves;
    QElapsedTimer sinceStart, sinceLeaving;
    sinceStart.start();
    QByteArray output, faults;
    while (child.state() != QProcess::NotRunning && sinceStart.elapsed() < 60000 &&
           !(neverAnswers && sinceLeaving.isValid() && sinceLeaving.elapsed() > 2000)) {
        child.waitForReadyRead(20);
        output += child.readAllStandardOutput();
        faults += child.readAllStandardError();
        if (!sinceLeaving.isValid() && output.contains("leaving"))
            sinceLeaving.start();
    }
    const qint64 leaving = sinceLeaving.isValid() ? sinceLeaving.elapsed() : -1;
    const bool running = child.state() != QProcess::NotRunning;
    if (running) {
        child.kill();
        child.waitForFinished();
    }
    output += child.readAllStandardOutput();
    faults += child.readAllStandardError();
    ASSERT_GE(leaving, 0) << output.constData();
    EXPECT_TRUE(output.contains("leaving\nhidden\n")) << "the window stayed on the screen: " << output.constData();
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QFile file(path + "/p.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    if (neverAnswers) {
        EXPECT_TRUE(running) << "the program ended with its save unfinished: " << output.constData();
        EXPECT_TRUE(faults.contains(QByteArray("blocked in ") + ending.Stuck)) << faults.constData();
        EXPECT_EQ(now, SavedPuzzle);
        EXPECT_EQ(entries, QStringList{"p.txt"});
        std::printf("%s: the window hidden, the program still waiting 2 s after it was left\n", ending.Name);
        return;
    }
    ASSERT_FALSE(running) << "the program was left running: " << output.constData();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.constData();
    // At once, or once the held call has been let go after its second.
    EXPECT_LT(leaving, QByteArray(ending.Action) == "block" ? 3000 : 4000) << "the program waited for nothing";
    const QByteArray met = QByteArray(QByteArray(ending.Action) == "block" ? "blocked in " : "held ") + ending.Stuck;
    EXPECT_TRUE(faults.contains(met)) << faults.constData();
    EXPECT_EQ(entries, QStringList{"p.txt"}) << "a file of the save's own was left";
    EXPECT_EQ(now, ending.Saves ? GameSaved : SavedPuzzle) << (ending.Saves ? "the save was dropped" : "cancelled, yet saved");
    if (*ending.Reports) {
        EXPECT_TRUE(output.contains("reported: Не удалось сохранить «" + QFile::encodeName(path) + "/p.txt»: " + ending.Reports))
            << "the failure was not reported: " << output.constData();
    } else {
        EXPECT_FALSE(output.contains("reported: ")) << output.constData();
    }
    std::printf("%s: the window hidden at once, the program ended %lld ms after it was left, %s\n", ending.Name,
                static_cast<long long>(leaving), ending.Saves ? "the save done" : "the old file kept");
}

constexpr const char* Named = "O_TMPFILE:EOPNOTSUPP";

const Ending Endings[] = {
    {"ReadCancelledThenClosed", "Open1", "novenar-read", "read", "block", "", "cancel-close", false},
    {"ReadCancelledThenExit", "Open1", "novenar-read", "read", "block", "", "cancel-exit", false},
    {"ReadClosedBeforeTheProgressShows", "Open1", "novenar-read", "read", "block", "", "close-early", false},
    {"ReadClosedWhileTheProgressShows", "Open1", "novenar-read", "read", "block", "", "close", false},
    {"SaveCancelledThenClosed", "SaveAs1", "novenar-save", "fsync", "block", "", "cancel-close", false},
    {"SaveCancelledThenExit", "SaveAs1", "novenar-save", "fsync", "block", "", "cancel-exit", false},
    {"SaveClosedBeforeTheProgressShows", "SaveAs1", "novenar-save", "fsync", "hold:1000", "", "close-early", true},
    {"SaveClosedWhileTheProgressShows", "SaveAs1", "novenar-save", "fsync", "hold:1000", "", "close", true},
    {"NamedSaveClosedWhileTheProgressShows", "SaveAs1", "novenar-save", "fsync", "hold:1000", Named, "close", true},
    {"SaveClosedWhileTheDiskNeverAnswers", "SaveAs1", "novenar-save", "fsync", "block", "", "close", true},
    {"SaveClosedThenFailing", "SaveAs1", "novenar-save", "fsync", "hold:1000", "renameat:EIO", "close", false,
     "ошибка ввода-вывода."},
    // Written in place (the rename refused, as in a sticky folder), the old file is already being
    // written over when Cancel comes: the save goes on, and the program waits for it.
    {"InPlaceSaveCancelledTooLateThenClosed", "SaveAs1", "novenar-save", "pwrite", "hold:1000", "renameat:EPERM",
     "cancel-close", true},
    {"InPlaceSaveCancelledTooLateThenExit", "SaveAs1", "novenar-save", "pwrite", "hold:1000", "renameat:EPERM",
     "cancel-exit", true},
};

INSTANTIATE_TEST_SUITE_P(Faults, ProgramEndTest, ::testing::ValuesIn(Endings),
                         [](const auto& info) { return std::string(info.param.Name); });

// The scene ProgramEndTest plays in a child process: the window runs the application's own
// loop, as the program does, and the test ends when that loop does. It gives the command
// NOVENAR_TEST_COMMAND on the puzzle in NOVENAR_TEST_FOLDER and leaves as NOVENAR_TEST_LEAVE
// says: Cancel, then close the window or File > Exit; or close the window before or while
// the progress dialog shows.
class DISABLED_StuckProgram : public FilesFixture {
protected:
    QString Path() const { return qEnvironmentVariable("NOVENAR_TEST_FOLDER") + "/p.txt"; }

    void SetUp() override
    {
        FilesFixture::SetUp();
        WriteFile(Path(), SavedPuzzle);
        StartAGame();
    }

    void Leave(bool byExit)
    {
        std::printf("leaving\n");
        std::fflush(stdout);
        if (byExit)
            Command(Form->Exit1);
        else
            Form->windowHandle()->close();  // as a window manager closes it, through the platform
        const QWidgetList windows = QApplication::topLevelWidgets();
        const bool shown = std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) { return window->isVisible(); });
        std::printf(shown ? "shown\n" : "hidden\n");
        std::fflush(stdout);
    }
};

TEST_F(DISABLED_StuckProgram, Leaves)
{
    const QString leave = qEnvironmentVariable("NOVENAR_TEST_LEAVE");
    auto* command = Form->findChild<QAction*>(qEnvironmentVariable("NOVENAR_TEST_COMMAND"));
    ASSERT_NE(command, nullptr);
    if (leave == "close-early") {
        Answers.Then([this](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit->setText(Path());
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 10000));
            QTimer::singleShot(100, Form.get(), [this] { Leave(false); });
        });
    } else {
        Answers.AnswerFileDialog(Path());
        Answers.AnswerProgress([this, leave](QProgressDialog* dialog) {
            if (leave == "close") {
                Leave(false);
                return;
            }
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            QTimer::singleShot(100, Form.get(), [this, leave] { Leave(leave == "cancel-exit"); });
        });
    }
    if (!qEnvironmentVariable("NOVENAR_TEST_REPORT").isEmpty())
        Answers.CloseMessage();
    QTimer::singleShot(0, command, &QAction::trigger);
    QApplication::exec();
    EXPECT_FALSE(Form->isVisible());
    for (const SeenMessage& message : Answers.Messages)
        std::printf("reported: %s\n", qPrintable(message.Text));
}

}  // namespace
}  // namespace novenar::testing
