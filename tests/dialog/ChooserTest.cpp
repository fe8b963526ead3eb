// The file dialog with nothing of the window, on a disk whose answers come when the test says:
// late answers change nothing once unwanted (after Cancel, after the dialog closed, after
// another folder or another name), a slow folder is waited for and never given up, the wait is
// shown, and the busy pointer goes with the last look. What a screen reader hears of it is
// tests/a11y's.
#include "FakeDisk.h"

#include "ui/dialog/Chooser.h"
#include "ui/dialog/FolderModel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace novenar::testing {
namespace {

using dialog::TChooser;

class ChooserTest : public ::testing::Test {
protected:
    FakeDisk Disk;
    std::unique_ptr<TChooser> Dialog;

    void SetUp() override
    {
        TChooser::LastFolder().reset();
        Disk.Add("/w", {{"p.txt", "q.txt"}, {"sub"}});
        Disk.Add("/w/sub", {{"r.txt"}, {}});
        Disk.Add("/h", {{"home.txt"}, {}});
        Disk.Add("/a", {{"a.txt"}, {}});
        Disk.Add("/b", {{"b1.txt", "b2.txt", "b3.txt"}, {}});
    }

    void TearDown() override
    {
        Dialog.reset();
        Disk.OpenAll();
        QTest::qWait(20);  // the looks let go end, their answers unwanted
    }

    TChooser* Show(TChooser::TMode mode = TChooser::TMode::Open)
    {
        Dialog = std::make_unique<TChooser>(mode, nullptr, QStringList{}, Disk.Disk());
        Dialog->SetSuffix(mode == TChooser::TMode::Save ? "txt" : "");
        Dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog.get()));
        return Dialog.get();
    }

    bool Lists(const QString& folder) const
    {
        return QTest::qWaitFor([&] { return Dialog->Folder() == folder && Dialog->Listed(); }, 5000);
    }

    QStringList Names() const
    {
        QStringList names;
        for (const dialog::TEntry& entry : Dialog->Model()->Entries())
            names << entry.Name;
        return names;
    }

    // Nothing waits: no busy pointer, no word of waiting.
    void ExpectIdle(const char* after) const
    {
        EXPECT_FALSE(Dialog->Busy()) << after;
        EXPECT_NE(Dialog->cursor().shape(), Qt::BusyCursor) << after << ": the busy pointer stayed";
        EXPECT_FALSE(Dialog->WaitingSign()->isVisible()) << after;
    }

    void Enter(const QString& name)
    {
        Dialog->NameEdit()->setText(name);
        QTest::keyClick(Dialog->NameEdit(), Qt::Key_Return);
    }
};

TEST_F(ChooserTest, OpensInTheWorkingFolderAtFirstThenWhereTheLastOneWas)
{
    Show();
    ASSERT_TRUE(Lists("/w"));
    EXPECT_EQ(Names(), (QStringList{"sub", "p.txt", "q.txt"}));
    ExpectIdle("listed");
    Dialog->GoTo("/w/sub");
    ASSERT_TRUE(Lists("/w/sub"));
    Dialog->reject();
    Show();
    EXPECT_TRUE(Lists("/w/sub"));
    EXPECT_EQ(Disk.Passed("working"), 1) << "the working folder is looked at once";
}

TEST_F(ChooserTest, AMissingFirstFolderGivesWayToTheHomeFolder)
{
    TChooser::LastFolder() = "/gone";
    Show();
    EXPECT_TRUE(Lists("/h"));
    EXPECT_FALSE(Dialog->BackButton()->isEnabled()) << "the missing folder is no step to go back to";
}

// However long a folder takes, the dialog waits for it, says so, and shows it when it comes.
TEST_F(ChooserTest, ASlowFolderIsWaitedForAndNeverGivenUp)
{
    Disk.Close("list:/w");
    Show();
    QTest::qWait(1500);
    EXPECT_EQ(Dialog->Folder(), "/w");
    EXPECT_TRUE(Dialog->Busy());
    EXPECT_EQ(Dialog->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(Dialog->WaitingSign()->isVisible());
    Disk.Open("list:/w");
    ASSERT_TRUE(Lists("/w"));
    ExpectIdle("the slow folder came");
    EXPECT_EQ(Names(), (QStringList{"sub", "p.txt", "q.txt"}));
    EXPECT_EQ(TChooser::LastFolder(), "/w");
}

// The user went on to another folder: the one left behind answers late, and changes nothing.
TEST_F(ChooserTest, ALateListingOfAFolderLeftBehindChangesNothing)
{
    Show();
    ASSERT_TRUE(Lists("/w"));
    Disk.Close("list:/a");
    Dialog->GoTo("/a");
    Dialog->GoTo("/b");
    ASSERT_TRUE(Lists("/b"));
    Disk.Open("list:/a");
    QTest::qWait(200);
    EXPECT_EQ(Dialog->Folder(), "/b");
    EXPECT_EQ(Names(), (QStringList{"b1.txt", "b2.txt", "b3.txt"}));
    EXPECT_EQ(TChooser::LastFolder(), "/b");
    ExpectIdle("the late listing came");
}

// Cancelled, then gone, while a folder is listed: its late answer lands on nothing.
TEST_F(ChooserTest, AListingAnsweringAfterTheDialogClosedLandsOnNothing)
{
    for (const bool destroyed : {false, true}) {
        Disk.Close("list:/a");
        TChooser::LastFolder() = "/a";
        Show();
        QTest::keyClick(Dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(Dialog->isVisible());
        ExpectIdle("Escape");
        if (destroyed)
            Dialog.reset();
        Disk.Open("list:/a");
        QTest::qWait(200);
        if (!destroyed) {
            EXPECT_FALSE(Dialog->isVisible());
            EXPECT_EQ(Names(), QStringList{}) << "the closed dialog listed the folder";
        }
    }
}

// A name whose look answers after Cancel chooses nothing.
TEST_F(ChooserTest, ANameLookAnsweringAfterCancelChoosesNothing)
{
    Show();
    ASSERT_TRUE(Lists("/w"));
    Disk.Close("name");
    Enter("new.txt");
    EXPECT_TRUE(Dialog->Busy());
    QTest::mouseClick(Dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    Disk.Open("name");
    QTest::qWait(200);
    EXPECT_EQ(Dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Dialog->Chosen(), "");
    ExpectIdle("Cancel");
}

// Another name typed, or another folder gone to, while a name is looked at: that look's
// answer is not wanted any more.
TEST_F(ChooserTest, ANameLookAnsweringAfterTheUserMovedOnIsDropped)
{
    for (const bool typed : {true, false}) {
        Show();
        ASSERT_TRUE(Lists("/w"));
        Disk.Close("name");
        Enter("sub");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog->WaitingSign()->isVisible(); }, 5000)) << "the wait never said";
        if (typed)
            QTest::keyClick(Dialog->NameEdit(), Qt::Key_X);
        else
            Dialog->GoTo("/b");
        EXPECT_FALSE(Dialog->Busy() && typed) << "the dropped look still counts";
        EXPECT_FALSE(Dialog->WaitingSign()->isVisible() && typed) << "a wait still said for a look dropped";
        Disk.Open("name");
        ASSERT_TRUE(Lists(typed ? "/w" : "/b")) << "the late answer went into the folder typed";
        QTest::qWait(200);
        EXPECT_EQ(Dialog->Folder(), typed ? "/w" : "/b") << typed;
        EXPECT_TRUE(Dialog->isVisible());
        EXPECT_EQ(Dialog->Chosen(), "");
        ExpectIdle(typed ? "another name" : "another folder");
        // The name as it stands now is looked at, and taken.
        Enter("chosen.txt");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Dialog->isVisible(); }, 5000));
        EXPECT_EQ(Dialog->Chosen(), (typed ? "/w" : "/b") + QString("/chosen.txt"));
    }
}

// A name typed before the working folder has answered is looked at there, and the dialog's own
// going there on the answer does not drop that look.
TEST_F(ChooserTest, ANameTypedBeforeTheFirstFolderIsKnown)
{
    Disk.Close("working");
    Show(TChooser::TMode::Save);
    EXPECT_EQ(Dialog->Folder(), "");
    Disk.Close("name");
    Enter("early");
    Disk.Open("working");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog->Folder() == "/w" && Names().size() == 3; }, 5000));
    Disk.Open("name");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Dialog->isVisible(); }, 5000)) << "the name was dropped";
    EXPECT_EQ(Dialog->Chosen(), "/w/early.txt");
    EXPECT_TRUE(Disk.NameFolders().value(0).isNull()) << "asked of a folder not known yet";
}

// A big folder is shown as it is listed; what the user has chosen in it stays chosen as the
// rest comes, and the list is said whole only once it is.
TEST_F(ChooserTest, WhatComesFirstIsShownAndTheChoiceStays)
{
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << QStringLiteral("f%1.txt").arg(i);
    Disk.Add("/big", {files, {}});
    Disk.Close("sofar:/big");
    TChooser::LastFolder() = "/big";
    Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Names().size() == 5; }, 5000));
    EXPECT_FALSE(Dialog->Listed());
    // Every file's type, asked for as its row is shown, from the first part as from the whole.
    const auto typed = [&] {
        const dialog::TEntries& entries = Dialog->Model()->Entries();
        return std::all_of(entries.begin(), entries.end(), [](const dialog::TEntry& entry) { return entry.Type == "Text"; });
    };
    EXPECT_TRUE(QTest::qWaitFor(typed, 5000)) << "the first part's types never came";
    QTreeView* list = Dialog->List();
    list->setFocus();
    list->setCurrentIndex(Dialog->Model()->index(Dialog->Model()->Find("f3.txt"), 0));
    Disk.Open("sofar:/big");
    ASSERT_TRUE(Lists("/big"));
    EXPECT_EQ(Names().size(), 10);
    EXPECT_TRUE(QTest::qWaitFor(typed, 5000)) << "the types of the rows shown again never came";
    EXPECT_EQ(list->currentIndex().data().toString(), "f3.txt");
    EXPECT_EQ(Dialog->NameEdit()->text(), "f3.txt");
}

// Sorted by type, each sort asks for the files' types, which a slow disk keeps waiting: a sort
// of the folder left behind answers late, and changes nothing where the dialog is now.
TEST_F(ChooserTest, ALateSortOfAFolderLeftBehindChangesNothing)
{
    Show();
    ASSERT_TRUE(Lists("/w"));
    Disk.Close("types");
    Dialog->List()->sortByColumn(dialog::TypeColumn, Qt::AscendingOrder);
    ASSERT_TRUE(Dialog->Busy()) << "no sort under way";
    Disk.Close("list:/a");
    Dialog->GoTo("/a");
    Disk.Open("types");
    QTest::qWait(200);
    EXPECT_TRUE(Names().isEmpty()) << "the folder left behind shown in /a: " << Names().join(' ').toStdString();
    Disk.Open("list:/a");
    ASSERT_TRUE(Lists("/a"));
    EXPECT_EQ(Names(), QStringList{"a.txt"});
}

// The header clicked again while a sort waits on the disk: the list ends in the order asked last.
TEST_F(ChooserTest, AnOrderAskedWhileASortWaitsIsTheOneShown)
{
    Show();
    ASSERT_TRUE(Lists("/w"));
    Disk.Close("types");
    Dialog->List()->sortByColumn(dialog::TypeColumn, Qt::AscendingOrder);
    ASSERT_TRUE(Dialog->Busy()) << "no sort under way";
    Dialog->List()->sortByColumn(dialog::NameColumn, Qt::DescendingOrder);
    Disk.Open("types");
    ASSERT_TRUE(Lists("/w"));
    EXPECT_EQ(Names(), (QStringList{"sub", "q.txt", "p.txt"}));
}

// Parts of a big folder come faster than they are sorted: each waits for the sort under way
// instead of dropping it, and the last part is shown before the whole listing has answered.
TEST_F(ChooserTest, PartsComingFasterThanTheyAreSortedAreEachShown)
{
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << QStringLiteral("f%1.txt").arg(i);
    Disk.Add("/big", {files, {}});
    Disk.Add("/empty", {});
    TChooser::LastFolder() = "/empty";
    Show();
    ASSERT_TRUE(Lists("/empty"));
    Dialog->List()->sortByColumn(dialog::TypeColumn, Qt::AscendingOrder);
    std::vector<int> shown;  // the list's sizes, as each sorted part is shown
    const auto note = [&] {
        if (shown.empty() || shown.back() != Dialog->Model()->rowCount())
            shown.push_back(Dialog->Model()->rowCount());
    };
    QObject::connect(Dialog->Model(), &QAbstractItemModel::layoutChanged, Dialog.get(), note);
    QObject::connect(Dialog->Model(), &QAbstractItemModel::modelReset, Dialog.get(), note);
    Disk.Close("types");
    Disk.Close("parts:/big");
    Disk.Close("list:/big");
    Dialog->GoTo("/big");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog->Folder() == "/big"; }, 5000));
    QTest::qWait(100);  // both parts have come while the first is sorted
    Disk.Open("types");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Names().size() == 10; }, 5000)) << "the last part never shown";
    EXPECT_FALSE(Dialog->Listed());
    EXPECT_EQ(shown, (std::vector<int>{0, 5, 10})) << "a part was dropped for the next";
    Disk.Open("list:/big");
    ASSERT_TRUE(Lists("/big"));
    EXPECT_EQ(Names().size(), 10);
}

// Types asked for as the rows showed, answering once a new folder's row has moved them down:
// each lands on its own file.
TEST_F(ChooserTest, TypesAnsweringAfterTheRowsMovedLandOnTheirFiles)
{
    Disk.Close("types");
    Show(TChooser::TMode::Save);
    ASSERT_TRUE(Lists("/w"));
    QTest::qWait(100);  // the rows are painted, their types asked for
    QTest::mouseClick(Dialog->NewFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(Dialog->Model()->Naming());
    Disk.Open("types");
    const auto typeOf = [&](const char* name) {
        return Dialog->Model()->At(Dialog->Model()->Find(name)).Type;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return typeOf("p.txt") == "Text" && typeOf("q.txt") == "Text"; }, 5000))
        << "p.txt: " << typeOf("p.txt").toStdString() << ", q.txt: " << typeOf("q.txt").toStdString();
    EXPECT_NE(Dialog->Model()->At(0).Type, "Text") << "a file's type on the new folder's row";
}

// A new folder's name is one name: a path makes nothing, and the list is as it was.
TEST_F(ChooserTest, ANewFolderNamedWithAPathIsNotMade)
{
    Show(TChooser::TMode::Save);
    ASSERT_TRUE(Lists("/w"));
    for (const char* name : {"a/b", "/w/sub/c"}) {
        QTest::mouseClick(Dialog->NewFolderButton(), Qt::LeftButton);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && editor != Dialog->NameEdit()) << "no name is being edited";
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(100);  // the editor gives its name by a queued call
        EXPECT_EQ(Disk.Passed("make"), 0) << name;
        EXPECT_EQ(Names(), (QStringList{"sub", "p.txt", "q.txt"})) << name;
        ExpectIdle(name);
    }
}

// Gone while a new folder's name is edited: the editor, going last, gives its name to nothing.
TEST_F(ChooserTest, ADialogGoneWhileANewFolderIsNamedMakesNothing)
{
    Show(TChooser::TMode::Save);
    ASSERT_TRUE(Lists("/w"));
    QTest::mouseClick(Dialog->NewFolderButton(), Qt::LeftButton);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && editor != Dialog->NameEdit()) << "no name is being edited";
    editor->setText("made");
    Dialog.reset();
    QTest::qWait(100);
    EXPECT_EQ(Disk.Passed("make"), 0);
}

// A new folder whose making answers after the dialog went elsewhere lists nothing there.
TEST_F(ChooserTest, ANewFolderMadeLateChangesNothingWhereTheDialogIsNow)
{
    Show(TChooser::TMode::Save);
    ASSERT_TRUE(Lists("/w"));
    Disk.Close("make");
    QTest::mouseClick(Dialog->NewFolderButton(), Qt::LeftButton);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, Dialog->NameEdit()) << "no name is being edited";
    editor->setText("made");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog->Busy(); }, 2000)) << "the name was never given";  // the editor gives it by a queued call
    Dialog->GoTo("/b");
    ASSERT_TRUE(Lists("/b"));
    Disk.Open("make");
    QTest::qWait(200);
    EXPECT_EQ(Dialog->Folder(), "/b");
    EXPECT_EQ(Names(), (QStringList{"b1.txt", "b2.txt", "b3.txt"}));
    ExpectIdle("the late new folder");
}

// The usual places join the side as their looks answer, in their order; one that never
// answers keeps none of the others out.
TEST_F(ChooserTest, PlacesJoinAsTheyAnswer)
{
    Disk.Close("place:0");
    Show();
    ASSERT_TRUE(Lists("/w"));
    EXPECT_EQ(Dialog->Places()->count(), 1) << "the computer only";
    Disk.Open("place:0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Dialog->Places()->count() == 2; }, 5000));
    EXPECT_EQ(Dialog->Places()->item(0)->data(Qt::UserRole).toString(), "/h");
}

// A folder chosen in the list that is gone by the time it is listed is said to be missing,
// and the dialog goes back to where it was.
TEST_F(ChooserTest, AFolderGoneWhenListedIsSaidToBeMissing)
{
    Show();
    ASSERT_TRUE(Lists("/w"));
    Disk.Add("/w/sub", {{}, {}, false});
    QString said;
    QTimer::singleShot(200, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->accept();
        }
    });
    Dialog->GoTo("/w/sub");
    EXPECT_TRUE(Lists("/w"));
    EXPECT_TRUE(said.startsWith(QDir::toNativeSeparators("/w/sub") + "\n")) << qPrintable(said);  // as the system writes paths
    EXPECT_FALSE(Dialog->ForwardButton()->isEnabled()) << "the missing folder is no step to go forward to";
}

}  // namespace
}  // namespace novenar::testing

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
