// The file dialogs on a share that stopped answering, through the real window: every way of
// typing into it, going into it, choosing in it and changing it. The window's thread never
// waits on it, Escape or Cancel frees the window, and Выход ends the program at once, all while
// the share is still stalled. Each scene is played by the program in a process of its own,
// with the application's own loop; the share (tests/stall) tells which thread it held, how long.
#include "FilesFixture.h"

#include "tests/stall/StalledShare.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeView>

#include <atomic>
#include <cstdio>
#include <deque>
#include <thread>

namespace novenar::testing {
namespace {

// ---- The scenes, played in the child process ----

// How long the window's thread went without running its event loop, measured beside it.
class Heartbeat {
public:
    Heartbeat()
    {
        Beat.store(Now());
        QObject::connect(&Timer, &QTimer::timeout, [this] { Beat.store(Now()); });
        Timer.start(5);
        Watcher = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                Longest.store(std::max(Longest.load(), Now() - Beat.load()));
            }
        });
    }

    qint64 LongestMs() const { return Longest.load(); }

private:
    static qint64 Now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    QTimer Timer;
    std::atomic<qint64> Beat{0};
    std::atomic<qint64> Longest{0};
    std::jthread Watcher;
};

class DISABLED_StalledScene : public FilesFixture {
protected:
    QString Root = qEnvironmentVariable("NOVENAR_STALL_ROOT");
    QString Share = Root + "/share";
    bool Finished = false;  // the scene has played: the program is to be left with Выход
    std::deque<std::function<void()>> Steps;  // more, each once nothing is open any more
    std::unique_ptr<Heartbeat> Pulse;

    void SetUp() override
    {
        ASSERT_FALSE(Root.isEmpty());
        FilesFixture::SetUp();
        Pulse = std::make_unique<Heartbeat>();
    }

    void TearDown() override
    {
        std::printf("longest pause of the window's thread: %lld ms\n", static_cast<long long>(Pulse->LongestMs()));
        std::fflush(stdout);
        Pulse.reset();
        FilesFixture::TearDown();
    }

    void Stall() const { ASSERT_TRUE(CloseTheGate(Root + "/control")); }

    // Runs `command` in the application's own loop, as the program does, then leaves the
    // program with File > Выход once the scene has played and nothing is left open.
    void Play(QAction* command)
    {
        QTimer::singleShot(0, command, &QAction::trigger);
        PlayTheRest();
    }

    void PlayTheRest()
    {
        QTimer idle;
        bool stepping = false;
        // A command ends right after its last dialog closes; the next one waits a little more.
        QObject::connect(&idle, &QTimer::timeout, [&] {
            if (stepping || QApplication::activeModalWidget() || QApplication::activePopupWidget())
                return;
            if (!Steps.empty()) {
                stepping = true;
                QTimer::singleShot(100, Form.get(), [&] {
                    stepping = false;
                    const auto step = std::move(Steps.front());
                    Steps.pop_front();
                    step();
                });
            } else if (Finished) {
                idle.stop();
                QTimer::singleShot(100, Form.get(), [this] {
                    std::printf("closing the window\n");
                    std::fflush(stdout);
                    Command(Form->Exit1);
                });
            }
        });
        idle.start(20);
        QApplication::exec();
        EXPECT_FALSE(Form->isVisible());
    }

    static QFileDialog* AsDialog(QWidget* widget)
    {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    static QLineEdit* Edit(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }
    static QTreeView* List(QFileDialog* dialog) { return dialog->findChild<QTreeView*>("treeView"); }

    // The entry called `name` in the list, once Qt's own thread has listed it.
    static QModelIndex Entry(QFileDialog* dialog, const QString& name)
    {
        QTreeView* list = List(dialog);
        QModelIndex found;
        (void)QTest::qWaitFor(
            [&] {
                const QAbstractItemModel* model = list->model();
                for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
                    if (model->index(row, 0, list->rootIndex()).data().toString() == name)
                        found = model->index(row, 0, list->rootIndex());
                return found.isValid();
            },
            5000);
        return found;
    }

    // Types `text` over the name typed so far.
    static void Type(QFileDialog* dialog, const QString& text)
    {
        QTest::keyClick(Edit(dialog), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Edit(dialog), Qt::Key_Delete);
        QTest::keyClicks(Edit(dialog), text);
    }

    // Types `folder` as the name and presses Enter: the dialog goes there and lists it.
    void Enter(QFileDialog* dialog, const QString& folder, const QString& listing)
    {
        Type(dialog, folder);
        QTest::keyClick(Edit(dialog), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->directory().absolutePath() == folder; }, 5000))
            << qPrintable(dialog->directory().absolutePath());
        ASSERT_TRUE(Entry(dialog, listing).isValid()) << qPrintable(listing);
    }

    // The dialog waits for the share's answer, staying where it is and taking keys, past the
    // time any answer would have taken.
    void StaysFree(QFileDialog* dialog, const QString& in, const char* after)
    {
        QTest::qWait(700);
        ASSERT_TRUE(dialog->isVisible()) << after;
        EXPECT_EQ(dialog->cursor().shape(), Qt::BusyCursor) << after << ": nothing waits for the share";
        EXPECT_EQ(dialog->directory().absolutePath(), in) << after;
        QLineEdit* edit = Edit(dialog);
        const QString before = edit->text();
        QTest::keyClicks(edit, "x");
        EXPECT_EQ(edit->text(), before + "x") << after;
        QTest::keyClick(edit, Qt::Key_Backspace);
    }

    // Typing waits on nothing: the dialog has its typed name, stays where it is and takes keys.
    void TakesKeys(QFileDialog* dialog, const QString& in)
    {
        QTest::qWait(700);
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->directory().absolutePath(), in);
        const QString before = Edit(dialog)->text();
        QTest::keyClicks(Edit(dialog), "x");
        EXPECT_EQ(Edit(dialog)->text(), before + "x");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons->button(QDialogButtonBox::Open) ? buttons->button(QDialogButtonBox::Open)
                                                                   : buttons->button(QDialogButtonBox::Save);
        EXPECT_TRUE(ok->isEnabled()) << "a typed name is taken by the button as it stands";
    }

    // Escape closes the dialog at once.
    void Leave(QFileDialog* dialog)
    {
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 1000)) << "Escape did not close the dialog";
        Finished = true;
    }

    static void Click(QFileDialog* dialog, const char* button)
    {
        auto* tool = dialog->findChild<QToolButton*>(button);
        ASSERT_NE(tool, nullptr) << button;
        ASSERT_TRUE(tool->isEnabled()) << button;
        QTest::mouseClick(tool, Qt::LeftButton);
    }

    void DoubleClick(QFileDialog* dialog, const QString& name)
    {
        const QModelIndex entry = Entry(dialog, name);
        ASSERT_TRUE(entry.isValid()) << qPrintable(name);
        QTreeView* list = List(dialog);
        const QPoint at = list->visualRect(entry).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // Cancels the read that follows the dialog, as soon as its progress shows.
    void CancelTheJob()
    {
        Answers.AnswerProgress([this](QProgressDialog* progress) {
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, 1000)) << "Cancel did not close it";
            Finished = true;
        });
    }
};

TEST_F(DISABLED_StalledScene, TypingIntoItInOpen)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        for (const QString& typed : {QString("share/sub/q.txt"), Share + "/sub/", QString("~/../share/sub/q")})
            Type(dialog, typed);
        TakesKeys(dialog, Root);
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

TEST_F(DISABLED_StalledScene, TypingIntoItInSaveAs)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        Type(dialog, Share + "/sub/new");
        TakesKeys(dialog, Root);
        Leave(dialog);
    }, true);
    Play(Form->SaveAs1);
}

// Every way of going to a folder in the share, each tried from inside it once it stalled.
TEST_F(DISABLED_StalledScene, EveryWayIntoIt)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Share + "/sub", "inner");
        Stall();
        QTreeView* list = List(dialog);
        const QString here = Share + "/sub";

        DoubleClick(dialog, "inner");
        StaysFree(dialog, here, "a double click on a folder");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        StaysFree(dialog, here, "Enter on a folder");
        Click(dialog, "toParentButton");
        StaysFree(dialog, here, "the parent folder's button");
        QTest::keyClick(list, Qt::Key_Backspace);
        StaysFree(dialog, here, "Backspace");
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        StaysFree(dialog, here, "Ctrl+Up");
        Click(dialog, "backButton");  // to the folder the share is in: its look meets the share
        StaysFree(dialog, here, "Back");
        QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
        StaysFree(dialog, here, "Alt+Left");

        auto* sideBar = dialog->findChild<QListView*>("sidebar");
        QModelIndex place;
        for (int row = 0; row < sideBar->model()->rowCount(); ++row)
            if (sideBar->model()->index(row, 0).data(Qt::UserRole + 1).toUrl() == QUrl::fromLocalFile(Share + "/docs"))
                place = sideBar->model()->index(row, 0);
        ASSERT_TRUE(place.isValid()) << "the documents folder, in the share, is not in the side bar";
        QTest::mouseClick(sideBar->viewport(), Qt::LeftButton, {}, sideBar->visualRect(place).center());
        StaysFree(dialog, here, "a place in the side bar");

        auto* lookIn = dialog->findChild<QComboBox*>("lookInCombo");
        lookIn->showPopup();
        int entry = -1;
        for (int row = 0; row < lookIn->count(); ++row)
            if (QDir::fromNativeSeparators(lookIn->itemText(row)) == Share)
                entry = row;
        ASSERT_GE(entry, 0) << "the share is not among the folders to look in";
        QAbstractItemView* choices = lookIn->view();
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(entry, 0)).center());
        StaysFree(dialog, here, "a folder to look in");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// A typed folder in Save as: whether it is a folder, to go into, or a name to add "txt" to
// waits for the share; the dialog stays free meanwhile.
TEST_F(DISABLED_StalledScene, TypedFolderInSaveAs)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        Type(dialog, "share");
        // Enter returns only once the dialog is done with it: the rest is played meanwhile.
        QTimer::singleShot(0, dialog, [this, dialog] {
            StaysFree(dialog, Root, "Enter on a typed folder");
            Leave(dialog);
        });
        QTest::keyClick(Edit(dialog), Qt::Key_Return);
    }, true);
    Play(Form->SaveAs1);
}

// A typed folder in Open is taken as a file to read once the share does not answer in half a
// second: the read's own progress has the Cancel.
TEST_F(DISABLED_StalledScene, TypedFolderInOpen)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        Type(dialog, "share");
        QTest::keyClick(Edit(dialog), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000)) << "the name was never taken";
    }, true);
    CancelTheJob();
    Play(Form->Open1);
}

TEST_F(DISABLED_StalledScene, OpeningAFileFromIt)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Share + "/sub", "q.txt");
        Stall();
        DoubleClick(dialog, "q.txt");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000)) << "the file was never taken";
    }, true);
    CancelTheJob();
    Play(Form->Open1);
    EXPECT_EQ(Shown()[0], ".........") << "a cancelled read loads nothing";
}

// The dialog opens where it was last, unless that folder does not answer: then at home, with
// the share still to choose from the folders to look in.
TEST_F(DISABLED_StalledScene, LastInIt)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Share + "/sub", "q.txt");
        Stall();
        Leave(dialog);
        Finished = false;
        Steps.push_back([this] { Form->Open1->trigger(); });
    }, true);
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
        auto* lookIn = dialog->findChild<QComboBox*>("lookInCombo");
        lookIn->showPopup();
        int entry = -1;
        for (int row = 0; row < lookIn->count(); ++row)
            if (QDir::fromNativeSeparators(lookIn->itemText(row)) == Share + "/sub")
                entry = row;
        ASSERT_GE(entry, 0) << "the folder last visited is not among the folders to look in";
        QAbstractItemView* choices = lookIn->view();
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(entry, 0)).center());
        StaysFree(dialog, QDir::homePath(), "the folder last visited, to look in");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// The share stops answering while Qt's own thread fills the list: what it read reaches the
// window's thread after the stall, and is shown without asking the share again (the file's
// type and icon among it).
TEST_F(DISABLED_StalledScene, StallingAsTheListFills)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Type(dialog, Share + "/sub");
        QTest::keyClick(Edit(dialog), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->directory().absolutePath() == Share + "/sub"; }, 5000));
        // The window's thread busy elsewhere: Qt's thread reads the folder, its answer waits.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Stall();
        const QModelIndex file = Entry(dialog, "q.txt");
        ASSERT_TRUE(file.isValid());
        EXPECT_FALSE(file.siblingAtColumn(2).data().toString().isEmpty()) << "the file's type";
        TakesKeys(dialog, Share + "/sub");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// The folder shown changes just as the share stalls: Qt's own thread, sent to read it again, is
// stuck in it, and the dialog, whose end would wait for that thread, must not end with the window.
TEST_F(DISABLED_StalledScene, ChangingAsItStalls)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Share + "/sub", "q.txt");
        QFile made(Share + "/sub/made.txt");  // by another program, through the share
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.close();
        Stall();
        TakesKeys(dialog, Share + "/sub");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// A new folder, a rename and a deletion in the share's list, once it stalled.
TEST_F(DISABLED_StalledScene, ChangingIt)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Share + "/sub", "q.txt");
        Stall();
        const QString here = Share + "/sub";
        QTreeView* list = List(dialog);

        Click(dialog, "newFolderButton");
        StaysFree(dialog, here, "a new folder");

        const QPoint file = list->visualRect(Entry(dialog, "q.txt")).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, file);
        QTest::keyClick(list, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "r");
        QTest::keyClick(editor, Qt::Key_Return);
        StaysFree(dialog, here, "a rename");

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, file);
        QString asked;
        Answers.Then([&asked](QWidget* box) {
            asked = qobject_cast<QMessageBox*>(box)->text();
            QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes), Qt::LeftButton);
        });
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 5000)) << "no question before deleting";
        EXPECT_TRUE(asked.contains("q.txt")) << qPrintable(asked);
        StaysFree(dialog, here, "a deletion");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// Save as up to the dialog's return: a name in the share is taken once the share does not
// answer in half a second (it has a full stop: no suffix to decide), and the dialog returns it.
TEST_F(DISABLED_StalledScene, NameInItInSaveAs)
{
    QString chosen;
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        Type(dialog, "share/sub/new.txt");
        QTest::keyClick(Edit(dialog), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000)) << "the name was never taken";
    }, true);
    QTimer::singleShot(0, Form.get(), [&] {
        chosen = Form->SaveDlg->Execute(Form.get());
        Finished = true;
    });
    PlayTheRest();
    EXPECT_EQ(chosen, Share + "/sub/new.txt");
}

// The whole save into the share, its own progress's Cancel included: the dialog takes the name
// without an answer, and the save waits on the share beside the window.
TEST_F(DISABLED_StalledScene, SavingIntoIt)
{
    Answers.Then([this](QWidget* widget) {
        QFileDialog* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        Type(dialog, "share/sub/new.txt");
        QTest::keyClick(Edit(dialog), Qt::Key_Return);
    }, true);
    CancelTheJob();
    Play(Form->SaveAs1);
    EXPECT_FALSE(QFile::exists(Root + "/back/sub/new.txt"));
}

// ---- The tests, which run each scene with the share mounted ----

struct Scene {
    const char* Name;
    bool ReachesIt;  // something must have waited on the share beside the window
};

void PrintTo(const Scene& scene, std::ostream* os)
{
    *os << scene.Name;
}

// What a scene's program did, and how long it took to end after Выход.
struct Played {
    QByteArray Output;
    int ExitCode = -1;
    bool Ended = false;
    qint64 EndingMs = -1;  // from "closing the window" to the program's end
    qint64 Window = 0;     // the window's thread: the program's first
};

class StalledFolderTest : public ::testing::TestWithParam<Scene> {
protected:
    QTemporaryDir Root;
    std::unique_ptr<StalledShare> Share;

    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        Share = std::make_unique<StalledShare>(QDir(Root.path()).canonicalPath());
        if (!Share->Mounted())
            GTEST_SKIP() << Share->Why();
        const QString back = Share->Backing();
        for (const char* folder : {"sub/inner", "docs"})
            ASSERT_TRUE(QDir(back).mkpath(QString::fromLatin1(folder)));
        QFile puzzle(back + "/sub/q.txt");
        ASSERT_TRUE(puzzle.open(QIODevice::WriteOnly));
        puzzle.write(SavedPuzzle);
        // A home folder of its own, whose documents are in the share.
        const QString home = Root.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home + "/.config"));
        QFile places(home + "/.config/user-dirs.dirs");
        ASSERT_TRUE(places.open(QIODevice::WriteOnly));
        places.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(Share->Path()) + "/docs\"\n");
    }

    Played Play(const char* scene)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString root = QDir(Root.path()).canonicalPath();
        environment.insert("NOVENAR_STALL_ROOT", root);
        environment.insert("HOME", root + "/home");
        environment.insert("XDG_CONFIG_HOME", root + "/home/.config");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(root + "/home");
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", QStringLiteral("--gtest_filter=DISABLED_StalledScene.") + scene});
        Played played;
        if (!child.waitForStarted())
            return played;
        played.Window = child.processId();
        QElapsedTimer sinceStart, sinceClosing;
        sinceStart.start();
        while (child.state() != QProcess::NotRunning && sinceStart.elapsed() < 60000) {
            child.waitForReadyRead(20);
            played.Output += child.readAll();
            if (!sinceClosing.isValid() && played.Output.contains("closing the window"))
                sinceClosing.start();
        }
        played.EndingMs = sinceClosing.isValid() ? sinceClosing.elapsed() : -1;
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        } else {
            played.Ended = true;
        }
        played.Output += child.readAll();
        played.ExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        return played;
    }
};

TEST_P(StalledFolderTest, NeverHoldsTheWindow)
{
    const Played played = Play(GetParam().Name);
    const std::map<qint64, Held> held = Share->HeldCalls();
    const Held window = held.count(played.Window) ? held.at(played.Window) : Held{};
    int elsewhere = 0;
    for (const auto& [thread, calls] : held)
        if (thread != played.Window)
            elsewhere += calls.Calls;
    const QRegularExpressionMatch pause =
        QRegularExpression("longest pause of the window's thread: (\\d+) ms").match(QString::fromUtf8(played.Output));
    std::printf("%s: the window's thread held %d times, %lld ms at most; other threads held %d times; the "
                "window's loop paused %s ms at most; the program ended %lld ms after Выход\n",
                GetParam().Name, window.Calls, static_cast<long long>(window.LongestMs), elsewhere,
                pause.hasMatch() ? qPrintable(pause.captured(1)) : "?", static_cast<long long>(played.EndingMs));

    EXPECT_TRUE(played.Ended) << "the program was left running, stuck: " << played.Output.constData();
    EXPECT_EQ(played.ExitCode, 0) << played.Output.constData();
    EXPECT_TRUE(played.Output.contains("[  PASSED  ] 1 test.")) << played.Output.constData();
    EXPECT_LT(window.LongestMs, 1000) << "the window's thread waited on the stalled share";
    // Any other wait shows as a pause of its loop; a loaded machine makes short ones.
    ASSERT_TRUE(pause.hasMatch()) << played.Output.constData();
    EXPECT_LT(pause.captured(1).toLongLong(), 3000) << "the window's thread stopped for a while";
    if (GetParam().ReachesIt) {
        EXPECT_GT(elsewhere, 0) << "nothing reached the stalled share: the scene tried nothing";
    }
    ASSERT_GE(played.EndingMs, 0) << played.Output.constData();
    EXPECT_LT(played.EndingMs, 3000) << "the program waited for the stalled share as it ended";
    EXPECT_TRUE(Share->Stalled()) << "the share was released during the scene";
}

const Scene Scenes[] = {
    {"TypingIntoItInOpen", false},  {"TypingIntoItInSaveAs", false}, {"EveryWayIntoIt", true},
    {"TypedFolderInSaveAs", true},  {"TypedFolderInOpen", true},     {"OpeningAFileFromIt", true},
    {"LastInIt", true},             {"ChangingIt", true},            {"NameInItInSaveAs", true},
    {"StallingAsTheListFills", false}, {"ChangingAsItStalls", true},  {"SavingIntoIt", true},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, StalledFolderTest, ::testing::ValuesIn(Scenes),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace novenar::testing
