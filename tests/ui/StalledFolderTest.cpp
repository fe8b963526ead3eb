// The file dialogs on a share that stopped answering, through the real window: every way of
// typing into it, going into it, choosing in it and changing it, the program's working folder
// and home folder in it, and the share stalling the moment after it answered. The window's
// thread never waits on it, Escape or Cancel frees the window, and Выход ends the program at
// once, all while the share is still stalled. Each scene is played by the program in a process
// of its own, with the application's own loop; the share (tests/stall) tells which thread it
// held, how long.
#include "FilesFixture.h"

#include "bench/Pulse.h"
#include "tests/stall/StalledShare.h"
#include "ui/dialog/Chooser.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeView>

#include <cstdio>
#include <deque>

namespace novenar::testing {
namespace {

using dialog::TChooser;

// ---- The scenes, played in the child process ----

class DISABLED_StalledScene : public FilesFixture {
protected:
    QString Root = qEnvironmentVariable("NOVENAR_STALL_ROOT");
    QString Share = Root + "/share";
    QString Sub = Share + "/sub";
    bool Finished = false;  // the scene has played: the program is to be left with Выход
    std::deque<std::function<void()>> Steps;  // more, each once nothing is open any more
    std::unique_ptr<bench::Pulse> Pulse;

    void SetUp() override
    {
        ASSERT_FALSE(Root.isEmpty());
        FilesFixture::SetUp();
        Pulse = std::make_unique<bench::Pulse>(5);
    }

    void TearDown() override
    {
        std::printf("longest pause of the window's thread: %lld ms\n", static_cast<long long>(Pulse->LongestMs()));
        std::fflush(stdout);
        Pulse.reset();
        FilesFixture::TearDown();
    }

    void Stall() const { ASSERT_TRUE(CloseTheGate(Root + "/control")); }
    void Release() const { QFile::remove(Root + "/control/closed"); }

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

    static TChooser* AsDialog(QWidget* widget)
    {
        auto* dialog = qobject_cast<TChooser*>(widget);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // The entry called `name` in the list.
    static QModelIndex Entry(TChooser* dialog, const QString& name)
    {
        const QAbstractItemModel* model = dialog->List()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == name)
                return model->index(row, 0);
        return {};
    }

    // Types `text` over the name typed so far.
    static void Type(TChooser* dialog, const QString& text)
    {
        QTest::keyClick(dialog->NameEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Delete);
        QTest::keyClicks(dialog->NameEdit(), text);
    }

    // Types `folder` as the name and presses Enter: the dialog goes there and lists it whole.
    void Enter(TChooser* dialog, const QString& folder, const QString& listing)
    {
        // What waited on the share before has its answer first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Busy(); }, 5000));
        Type(dialog, folder);
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Folder() == folder && dialog->Listed(); }, 5000))
            << qPrintable(dialog->Folder());
        ASSERT_TRUE(Entry(dialog, listing).isValid()) << qPrintable(listing);
    }

    // The dialog waits for the share, in `in`, past the time any answer would have taken: it
    // says so, shows its busy pointer and takes keys.
    void StaysFree(TChooser* dialog, const QString& in, const char* after)
    {
        QTest::qWait(700);
        ASSERT_TRUE(dialog->isVisible()) << after;
        EXPECT_EQ(dialog->Folder(), in) << after;
        EXPECT_TRUE(dialog->Busy()) << after << ": nothing waits for the share";
        EXPECT_EQ(dialog->cursor().shape(), Qt::BusyCursor) << after;
        EXPECT_TRUE(dialog->WaitingSign()->isVisible()) << after << ": the wait is not said";
        QLineEdit* edit = dialog->NameEdit();
        const QString before = edit->text();
        QTest::keyClicks(edit, "x");
        EXPECT_EQ(edit->text(), before + "x") << after;
        QTest::keyClick(edit, Qt::Key_Backspace);
    }

    // Typing waits on nothing: the dialog has its typed name, stays where it is and takes keys.
    static void TakesKeys(TChooser* dialog, const QString& in)
    {
        QTest::qWait(700);
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Folder(), in);
        EXPECT_FALSE(dialog->Busy()) << "typing asked the disk";
        const QString before = dialog->NameEdit()->text();
        QTest::keyClicks(dialog->NameEdit(), "x");
        EXPECT_EQ(dialog->NameEdit()->text(), before + "x");
        EXPECT_TRUE(dialog->AcceptButton()->isEnabled()) << "a typed name is taken by the button as it stands";
    }

    // Escape closes the dialog at once.
    void Leave(TChooser* dialog)
    {
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 1000)) << "Escape did not close the dialog";
        Finished = true;
    }

    static void DoubleClick(TChooser* dialog, const QString& name)
    {
        const QModelIndex entry = Entry(dialog, name);
        ASSERT_TRUE(entry.isValid()) << qPrintable(name);
        QTreeView* list = dialog->List();
        const QPoint at = list->visualRect(entry).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    static void TypePath(TChooser* dialog, const QString& folder)
    {
        QLineEdit* path = dialog->PathBox()->lineEdit();
        path->selectAll();
        QTest::keyClicks(path, folder);
        QTest::keyClick(path, Qt::Key_Return);
    }

    static void ClickPlace(TChooser* dialog, const QString& folder)
    {
        QListWidget* places = dialog->Places();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (int row = 0; row < places->count(); ++row)
                if (places->item(row)->data(Qt::UserRole).toString() == folder)
                    return true;
            return false;
        }, 5000)) << qPrintable(folder) << " is not at the side";
        for (int row = 0; row < places->count(); ++row)
            if (places->item(row)->data(Qt::UserRole).toString() == folder)
                QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualItemRect(places->item(row)).center());
    }

    // Cancels the job that follows the dialog, as soon as its progress shows.
    void CancelTheJob()
    {
        Answers.AnswerProgress([this](QProgressDialog* progress) {
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, 1000)) << "Cancel did not close it";
            Finished = true;
        });
    }

    // Stalls the share the moment the dialog has heard from it, and no later.
    void StallOnTheNextAnswer(TChooser* dialog)
    {
        auto stalled = std::make_shared<bool>(false);
        QObject::connect(dialog, &TChooser::DiskAnswered, dialog, [this, stalled] {
            if (!std::exchange(*stalled, true))
                Stall();
        });
    }
};

TEST_F(DISABLED_StalledScene, TypingIntoItInOpen)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        for (const QString& typed : {QString("share/sub/q.txt"), Sub + "/", QString("~/../share/sub/q")})
            Type(dialog, typed);
        TakesKeys(dialog, Root);
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

TEST_F(DISABLED_StalledScene, TypingIntoItInSaveAs)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        Type(dialog, Sub + "/new");
        TakesKeys(dialog, Root);
        Leave(dialog);
    }, true);
    Play(Form->SaveAs1);
}

// Every way of going to a folder, each tried from the share's folder "sub", listed before the
// share stalled: the dialog goes there at once and waits for the share, free.
TEST_F(DISABLED_StalledScene, EveryWayIntoIt)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        QTreeView* list = dialog->List();
        const struct {
            const char* Way;
            QString To;
            std::function<void()> Go;
        } ways[] = {
            {"a double click on a folder", Sub + "/inner", [&] { DoubleClick(dialog, "inner"); }},
            {"Enter on a folder", Sub + "/inner",
             [&] {
                 list->setFocus();
                 list->setCurrentIndex(Entry(dialog, "inner"));
                 QTest::keyClick(list, Qt::Key_Return);
             }},
            {"the parent folder's button", Share, [&] { QTest::mouseClick(dialog->UpButton(), Qt::LeftButton); }},
            {"Backspace", Share,
             [&] {
                 list->setFocus();
                 QTest::keyClick(list, Qt::Key_Backspace);
             }},
            {"Alt+Up", Share, [&] { QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier); }},
            // Back to where the way before went.
            {"Back", Share, [&] { QTest::mouseClick(dialog->BackButton(), Qt::LeftButton); }},
            {"Alt+Left", Share, [&] { QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier); }},
            {"a place at the side", Share + "/docs", [&] { ClickPlace(dialog, Share + "/docs"); }},
            {"a folder typed as the path", Sub, [&] { TypePath(dialog, Share); }},
            {"a folder typed as the name", Sub,
             [&] {
                 Type(dialog, "inner");
                 QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
             }},
            {"F5", Sub, [&] { QTest::keyClick(list, Qt::Key_F5); }},
        };
        for (const auto& way : ways) {
            Release();
            Enter(dialog, Sub, "inner");
            Stall();
            way.Go();
            StaysFree(dialog, way.To, way.Way);
        }
        // The path's list offers the folders gone through: the share among them.
        Release();
        Enter(dialog, Sub, "inner");
        Stall();
        QComboBox* path = dialog->PathBox();
        const int entry = path->findData(Share);
        ASSERT_GE(entry, 0) << "the share is not among the folders to look in";
        path->showPopup();
        QAbstractItemView* choices = path->view();
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(entry, 0)).center());
        StaysFree(dialog, Share, "a folder to look in");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// A typed folder in either dialog: whether it is a folder, to go into, or a name (to add "txt"
// to, in Save as) waits for the share, however long; the dialog stays free meanwhile.
TEST_F(DISABLED_StalledScene, TypedFolderInSaveAs)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        Type(dialog, "share");
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
        StaysFree(dialog, Root, "Enter on a typed folder");
        Leave(dialog);
    }, true);
    Play(Form->SaveAs1);
}

TEST_F(DISABLED_StalledScene, TypedFolderInOpen)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        Type(dialog, "share");
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
        StaysFree(dialog, Root, "Enter on a typed folder");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// A file chosen in the stalled share: the dialog waits for the share's word on the name.
TEST_F(DISABLED_StalledScene, OpeningAFileFromIt)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Sub, "q.txt");
        Stall();
        DoubleClick(dialog, "q.txt");
        StaysFree(dialog, Sub, "a double click on a file");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
    EXPECT_EQ(Shown()[0], ".........") << "nothing was read";
}

// The share stalls the moment its answer on the file's name came: the read that follows waits
// on it beside the window, and its progress's Cancel frees the window.
TEST_F(DISABLED_StalledScene, OpeningAFileAsItStalls)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Sub, "q.txt");
        StallOnTheNextAnswer(dialog);
        DoubleClick(dialog, "q.txt");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000)) << "the file was never taken";
    }, true);
    CancelTheJob();
    Play(Form->Open1);
    EXPECT_EQ(Shown()[0], ".........") << "a cancelled read loads nothing";
}

// The share stalls the moment a folder's listing came whole: nothing the dialog does after
// an answer goes back to the disk on the window's thread.
TEST_F(DISABLED_StalledScene, StallingTheMomentAFolderIsListed)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        QObject::connect(dialog, &TChooser::FolderListed, dialog, [this] { Stall(); });
        Type(dialog, Sub);
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Listed(); }, 5000));
        ASSERT_TRUE(Entry(dialog, "q.txt").isValid());
        dialog->List()->setFocus();
        QTest::keyClick(dialog->List(), Qt::Key_Down);
        QTest::keyClicks(dialog->List(), "q");
        TakesKeys(dialog, Sub);
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// The dialog opens where it was last, even when that folder does not answer: it waits there,
// and the home folder is a click away.
TEST_F(DISABLED_StalledScene, LastInIt)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Sub, "q.txt");
        Stall();
        Leave(dialog);
        Finished = false;
        Steps.push_back([this] { Form->Open1->trigger(); });
    }, true);
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        StaysFree(dialog, Sub, "the folder last visited");
        ClickPlace(dialog, QDir::homePath());
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Folder() == QDir::homePath() && dialog->Listed(); }, 5000))
            << "the home folder, at the side";
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// The share stops answering while the folder is listed: what came is shown, types and all,
// and the dialog says it waits for the rest.
TEST_F(DISABLED_StalledScene, StallingAsTheListFills)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        ASSERT_TRUE(SetSlow(Root + "/control", true));  // so that the listing takes seconds
        // Stalled once the first of the big folder's entries are shown.
        QObject::connect(dialog->List()->model(), &QAbstractItemModel::modelReset, dialog, [this, dialog] {
            if (dialog->List()->model()->rowCount() > 0)
                Stall();
        });
        Type(dialog, Share + "/big");
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Folder() == Share + "/big" && dialog->List()->model()->rowCount() > 0; }, 10000));
        StaysFree(dialog, Share + "/big", "the share stalling as the list fills");
        const QModelIndex file = dialog->List()->model()->index(0, 2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !file.data().toString().isEmpty(); }, 2000)) << "the file's type";
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// The folder shown changes by another program just as the share stalls; looking again waits.
TEST_F(DISABLED_StalledScene, ChangingAsItStalls)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Sub, "q.txt");
        QFile made(Sub + "/made.txt");  // by another program, through the share
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.close();
        Stall();
        TakesKeys(dialog, Sub);
        QTest::keyClick(dialog->List(), Qt::Key_F5);
        StaysFree(dialog, Sub, "looking again");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// A new folder in the stalled share waits for the share; nothing else changes it.
TEST_F(DISABLED_StalledScene, ChangingIt)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Enter(dialog, Sub, "q.txt");
        Stall();
        QTreeView* list = dialog->List();
        list->setFocus();
        list->setCurrentIndex(Entry(dialog, "q.txt"));
        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Delete})
            QTest::keyClick(list, key);
        TakesKeys(dialog, Sub);

        QTest::mouseClick(dialog->NewFolderButton(), Qt::LeftButton);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && editor != dialog->NameEdit());
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "made");
        QTest::keyClick(editor, Qt::Key_Return);
        StaysFree(dialog, Sub, "a new folder");
        Leave(dialog);
    }, true);
    Play(Form->SaveAs1);
}

// Save as up to the dialog's return: a name in the share waits for the share's answer, then is
// taken once the share answers again.
TEST_F(DISABLED_StalledScene, NameInItInSaveAs)
{
    QString chosen;
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        Stall();
        Type(dialog, "share/sub/new.txt");
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
        StaysFree(dialog, Root, "a name in the share");
        // Typing dropped that look: Enter asks again, and the share answers.
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
        Release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000)) << "the name was never taken";
    }, true);
    QTimer::singleShot(0, Form.get(), [&] {
        chosen = Form->SaveDlg->Execute(Form.get());
        Stall();
        Finished = true;
    });
    PlayTheRest();
    EXPECT_EQ(chosen, Sub + "/new.txt");
}

// The whole save into the share, its own progress's Cancel included: the share stalls the
// moment it answered on the name, and the save waits on it beside the window.
TEST_F(DISABLED_StalledScene, SavingIntoIt)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        StallOnTheNextAnswer(dialog);
        Type(dialog, "share/sub/new.txt");
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000)) << "the name was never taken";
    }, true);
    CancelTheJob();
    Play(Form->SaveAs1);
    EXPECT_FALSE(QFile::exists(Root + "/back/sub/new.txt"));
}

// The program started in the share, which stalled before the first dialog: the dialog shows
// at once in the working folder and waits for it, free, the home folder a click away.
// A folder on a slow but answering share takes seconds to list: the dialog waits for it
// whole, and the next dialog opens there.
TEST_F(DISABLED_StalledScene, SlowFolder)
{
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        Enter(dialog, Root, "share");
        ASSERT_TRUE(SetSlow(Root + "/control", true));
        Type(dialog, Share + "/big");
        QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Listed(); }, 30000)) << "the folder was never listed whole";
        std::printf("the slow folder took %lld ms to list\n", static_cast<long long>(took.elapsed()));
        EXPECT_GT(took.elapsed(), 1000) << "the share was not slow: the scene shows nothing";
        EXPECT_EQ(dialog->Folder(), Share + "/big");
        EXPECT_EQ(dialog->List()->model()->rowCount(), 2000);
        Leave(dialog);
        Finished = false;
        Steps.push_back([this] { Form->Open1->trigger(); });
    }, true);
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        EXPECT_EQ(dialog->Folder(), Share + "/big") << "the next dialog opens where the last one was";
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

TEST_F(DISABLED_StalledScene, WorkingFolderInIt)
{
    Stall();
    const bool save = qEnvironmentVariable("NOVENAR_STALL_COMMAND") == "SaveAs1";
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        StaysFree(dialog, Sub, "the first dialog, in the working folder");
        ClickPlace(dialog, QDir::homePath());
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Folder() == QDir::homePath() && dialog->Listed(); }, 5000));
        Leave(dialog);
    }, true);
    Play(save ? Form->SaveAs1 : Form->Open1);
}

// The home folder in the share, which stalled after the program started: О программе, the
// first dialog and its busy pointer ask nothing of it on the window's thread.
TEST_F(DISABLED_StalledScene, HomeInIt)
{
    Stall();
    Answers.CloseMessage();
    Command(Form->About1);
    ASSERT_EQ(Answers.Messages.size(), 1u) << "no About box";
    Answers.Then([this](QWidget* widget) {
        TChooser* dialog = AsDialog(widget);
        // The working folder holds the share: its listing waits, and the pointer shows it.
        StaysFree(dialog, Root, "the first dialog, its home in the share");
        Leave(dialog);
    }, true);
    Play(Form->Open1);
}

// ---- The tests, which run each scene with the share mounted ----

enum class TWhere { Home, ShareSub, Root };

struct Scene {
    const char* Name;
    bool ReachesIt;     // something must have waited on the share beside the window
    bool EndsStalled = true;
    TWhere WorkingFolder = TWhere::Home;
    bool HomeInShare = false;
    bool OnX = false;   // on an X server, where pointers come from the cursor theme
    const char* Command = "";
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

// An X server of the test's own, on a display it chose.
class XServer {
public:
    XServer()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return;
        Server.start(program, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!Server.waitForStarted(5000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!Server.canReadLine() && waited.elapsed() < 20000 && Server.state() == QProcess::Running)
            Server.waitForReadyRead(100);
        const QByteArray line = Server.readLine().trimmed();
        if (!line.isEmpty())
            Display = ":" + QString::fromLatin1(line);
    }
    ~XServer()
    {
        Server.terminate();
        if (!Server.waitForFinished(5000))
            Server.kill();
        Server.waitForFinished(5000);
    }

    QString Display;  // empty when there is none

private:
    QProcess Server;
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
        for (const char* folder : {"sub/inner", "docs", "big", "home/.config"})
            ASSERT_TRUE(QDir(back).mkpath(QString::fromLatin1(folder)));
        QFile puzzle(back + "/sub/q.txt");
        ASSERT_TRUE(puzzle.open(QIODevice::WriteOnly));
        puzzle.write(SavedPuzzle);
        // A big folder, listed long enough for the share to stall while it is listed.
        const std::string name = GetParam().Name;
        const int files = name == "StallingAsTheListFills" ? 20000 : name == "SlowFolder" ? 2000 : 0;
        for (int file = 0; file < files; ++file) {
            QFile entry(back + QStringLiteral("/big/p%1.txt").arg(file, 5, 10, QChar(u'0')));
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        }
        // A home folder of its own beside the share, and one in it, whose documents are in the share.
        for (const QString& home : {Root.filePath("home"), back + "/home"}) {
            ASSERT_TRUE(QDir().mkpath(home + "/.config"));
            QFile places(home + "/.config/user-dirs.dirs");
            ASSERT_TRUE(places.open(QIODevice::WriteOnly));
            places.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(Share->Path()) + "/docs\"\n");
        }
    }

    Played Play(const Scene& scene)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString root = QDir(Root.path()).canonicalPath();
        const QString home = scene.HomeInShare ? root + "/share/home" : root + "/home";
        environment.insert("NOVENAR_STALL_ROOT", root);
        environment.insert("NOVENAR_STALL_COMMAND", QString::fromLatin1(scene.Command));
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        std::unique_ptr<XServer> x;
        if (scene.OnX) {
            x = std::make_unique<XServer>();
            if (x->Display.isEmpty())
                return {};
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("DISPLAY", x->Display);
        }
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(scene.WorkingFolder == TWhere::ShareSub ? root + "/share/sub"
                                  : scene.WorkingFolder == TWhere::Root   ? root
                                                                          : root + "/home");
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", QStringLiteral("--gtest_filter=DISABLED_StalledScene.") +
                                                            QString::fromLatin1(scene.Name).section(u'/', 0, 0)});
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
    const Scene& scene = GetParam();
    if (scene.OnX && QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb: the scene needs an X server of its own";
    const Played played = Play(scene);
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
                scene.Name, window.Calls, static_cast<long long>(window.LongestMs), elsewhere,
                pause.hasMatch() ? qPrintable(pause.captured(1)) : "?", static_cast<long long>(played.EndingMs));

    EXPECT_TRUE(played.Ended) << "the program was left running, stuck: " << played.Output.constData();
    EXPECT_EQ(played.ExitCode, 0) << played.Output.constData();
    EXPECT_TRUE(played.Output.contains("[  PASSED  ] 1 test.")) << played.Output.constData();
    EXPECT_EQ(window.Calls, 0) << "the window's thread made a file call into the stalled share";
    EXPECT_EQ(window.LongestMs, 0) << "the window's thread waited on the stalled share";
    // Any other wait shows as a pause of its loop; a loaded machine makes short ones.
    ASSERT_TRUE(pause.hasMatch()) << played.Output.constData();
    EXPECT_LT(pause.captured(1).toLongLong(), 3000) << "the window's thread stopped for a while";
    if (scene.ReachesIt) {
        EXPECT_GT(elsewhere, 0) << "nothing reached the stalled share: the scene tried nothing";
    }
    ASSERT_GE(played.EndingMs, 0) << played.Output.constData();
    EXPECT_LT(played.EndingMs, 3000) << "the program waited for the stalled share as it ended";
    if (scene.EndsStalled) {
        EXPECT_TRUE(Share->Stalled()) << "the share was released during the scene";
    }
}

const Scene Scenes[] = {
    {"TypingIntoItInOpen", false},
    {"TypingIntoItInSaveAs", false},
    {"EveryWayIntoIt", true},
    {"TypedFolderInSaveAs", true},
    {"TypedFolderInOpen", true},
    {"OpeningAFileFromIt", true},
    {"OpeningAFileAsItStalls", true},
    {"StallingTheMomentAFolderIsListed", false},
    {"LastInIt", true},
    {"StallingAsTheListFills", true},
    {"ChangingAsItStalls", true},
    {"ChangingIt", true},
    {"NameInItInSaveAs", true},
    {"SavingIntoIt", true},
    {"SlowFolder", false, false},
    {"WorkingFolderInIt/Open", true, true, TWhere::ShareSub, false, false, "Open1"},
    {"WorkingFolderInIt/SaveAs", true, true, TWhere::ShareSub, false, false, "SaveAs1"},
    {"HomeInIt", true, true, TWhere::Root, true, true},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, StalledFolderTest, ::testing::ValuesIn(Scenes), [](const auto& info) {
    return QString::fromLatin1(info.param.Name).remove(u'/').toStdString();
});

}  // namespace
}  // namespace novenar::testing
