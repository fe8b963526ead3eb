// Qt's own file dialog as the program rewired it, on a disk that answers: the ways of going to a
// folder, the typed-name rules, new folders, renames and deletions do what Qt's own did.
#include "FilesFixture.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include <functional>

#ifdef Q_OS_UNIX
#include <pwd.h>
#endif

namespace novenar::testing {
namespace {

class FileDialogTest : public FilesFixture {
protected:
    // Null until a callback sets it, and the helpers below use it without a check, so they belong
    // inside a callback.
    QFileDialog* Dialog = nullptr;

    void SetUp() override
    {
        FilesFixture::SetUp();
        // Creates sub along with inner, so the folder is there for sub/q.txt.
        ASSERT_TRUE(QDir(Folder.path()).mkpath("sub/inner"));
        WriteFile("p.txt", SavedPuzzle);
        WriteFile("sub/q.txt", SavedPuzzle);
    }

    // Symbolic links are resolved here and in Shows, so the two can be compared as strings even
    // when the temporary folder is reached through a link.
    QString Here() const { return QDir(Folder.path()).canonicalPath(); }

    // Runs `act` in the open dialog of `command`, shown in the test's folder and listed;
    // whatever the dialog then returns is the command's.
    void InTheDialog(QAction* command, std::function<void()> act, bool closes = false)
    {
        Answers.Then([this, act, closes](QWidget* widget) {
            Dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(Dialog, nullptr);
            Dialog->setDirectory(Here());
            // Waits for the listing, so that act starts on a filled list.
            ASSERT_TRUE(Entry("sub").isValid());
            act();
            // Cancels a dialog that act left open, so the command gets no file. A failed ASSERT
            // inside act returns from act alone, so this still runs then.
            if (!closes && Dialog->isVisible())
                QTest::keyClick(Dialog, Qt::Key_Escape);
        }, true);
        Command(command);
    }

    // These are the object names Qt gives the widgets of its own dialog; a platform's native
    // dialog has no such children.
    QLineEdit* Edit() const { return Dialog->findChild<QLineEdit*>("fileNameEdit"); }
    QTreeView* List() const { return Dialog->findChild<QTreeView*>("treeView"); }
    QToolButton* Button(const char* name) const { return Dialog->findChild<QToolButton*>(name); }

    QString Shows() const { return QDir(Dialog->directory().absolutePath()).canonicalPath(); }

    // The entry called `name` in the list, once listed.
    QModelIndex Entry(const QString& name) const
    {
        // Stays invalid if the name does not appear within 5 seconds, and callers test for that,
        // which is why the wait's own result is dropped. The index is not a persistent one: use it
        // before the list changes.
        QModelIndex found;
        (void)QTest::qWaitFor(
            [&] {
                const QAbstractItemModel* model = List()->model();
                for (int row = 0; row < model->rowCount(List()->rootIndex()); ++row)
                    if (model->index(row, 0, List()->rootIndex()).data().toString() == name)
                        found = model->index(row, 0, List()->rootIndex());
                return found.isValid();
            },
            5000);
        return found;
    }

    // Looks once without waiting, for use where an entry should disappear; Entry would spend its
    // whole 5 seconds on a name that is rightly gone.
    bool Listed(const QString& name) const
    {
        const QAbstractItemModel* model = List()->model();
        for (int row = 0; row < model->rowCount(List()->rootIndex()); ++row)
            if (model->index(row, 0, List()->rootIndex()).data().toString() == name)
                return true;
        return false;
    }

    // True at once if the folder is already shown, so a step proves something only when it starts
    // from a different folder.
    bool GoesTo(const QString& folder) const
    {
        return QTest::qWaitFor([&] { return Shows() == folder; }, 5000);
    }

    void Type(const QString& text)
    {
        // The selection makes the keys replace the old text. Real key events also raise the
        // signals of a user's edit, which setText would not.
        Edit()->selectAll();
        QTest::keyClicks(Edit(), text);
    }

    void DoubleClick(const QString& name)
    {
        const QModelIndex entry = Entry(name);
        ASSERT_TRUE(entry.isValid()) << qPrintable(name);
        // visualRect is in the viewport's coordinates, so the clicks are sent to the viewport and
        // not to the list itself.
        const QPoint at = List()->visualRect(entry).center();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    }

    QPushButton* OkButton() const
    {
        // Finds the button by its role, not its label, because the label changes: a Save dialog's
        // button reads "Открыть" while a folder is chosen.
        auto* box = Dialog->findChild<QDialogButtonBox*>();
        return box->button(QDialogButtonBox::Open) ? box->button(QDialogButtonBox::Open)
                                                    : box->button(QDialogButtonBox::Save);
    }
};

// Into a folder and out again, each way; Back and Forward retrace the way.
TEST_F(FileDialogTest, GoesToFoldersEveryWay)
{
    InTheDialog(Form->Open1, [this] {
        const QString sub = Here() + "/sub";
        DoubleClick("sub");
        ASSERT_TRUE(GoesTo(sub)) << "a double click";
        EXPECT_TRUE(Button("backButton")->isEnabled());
        EXPECT_FALSE(Button("forwardButton")->isEnabled());
        // Going to the parent is a new step in the history, not a step back: Back then leads to
        // sub, and Forward returns here.
        QTest::mouseClick(Button("toParentButton"), Qt::LeftButton);
        ASSERT_TRUE(GoesTo(Here())) << "the parent folder's button";
        QTest::mouseClick(Button("backButton"), Qt::LeftButton);
        ASSERT_TRUE(GoesTo(sub)) << "Back";
        EXPECT_TRUE(Button("forwardButton")->isEnabled());
        QTest::mouseClick(Button("forwardButton"), Qt::LeftButton);
        ASSERT_TRUE(GoesTo(Here())) << "Forward";
        EXPECT_FALSE(Button("forwardButton")->isEnabled());

        List()->setFocus();
        // Return acts on the current entry, so sub is made current first; Entry looks it up afresh
        // because the list has been filled again since.
        List()->setCurrentIndex(Entry("sub"));
        QTest::keyClick(List(), Qt::Key_Return);
        ASSERT_TRUE(GoesTo(sub)) << "Enter on a folder";
        QTest::keyClick(List(), Qt::Key_Backspace);
        ASSERT_TRUE(GoesTo(Here())) << "Backspace";
        QTest::keyClick(List(), Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(GoesTo(sub)) << "Alt+Left";
        QTest::keyClick(List(), Qt::Key_Up, Qt::ControlModifier);
        ASSERT_TRUE(GoesTo(Here())) << "Ctrl+Up";

        // A relative path is taken from the folder shown, here two levels down in one step; the
        // ".." below then climbs one, from inner to sub.
        Type("sub/inner");
        QTest::keyClick(Edit(), Qt::Key_Return);
        ASSERT_TRUE(GoesTo(sub + "/inner")) << "a typed folder";
        EXPECT_EQ(Edit()->text(), "") << "the folder's name is not left as a file's";
        Type("..");
        EXPECT_EQ(OkButton()->text().remove(u'&'), "Открыть");
        QTest::keyClick(Edit(), Qt::Key_Return);
        ASSERT_TRUE(GoesTo(sub)) << "\"..\"";
    });
    EXPECT_TRUE(Answers.Messages.empty());
}

// What a typed name becomes, by Qt's own rules, with nothing looked up on the window's thread.
struct Typed {
    const char* Name;
    const char* Typed;
    const char* Chosen;  // in the test's folder, or <home> or root's <root>; "" when the dialog stays
    bool Save;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const Typed& typed, std::ostream* os)
{
    *os << typed.Name;
}

class TypedNameRulesTest : public FileDialogTest, public ::testing::WithParamInterface<Typed> {
protected:
    // Read when the test object is built, before the body changes HOME, and put back in TearDown
    // because later tests in the process share the environment.
    QByteArray SavedHome = qgetenv("HOME");
    void TearDown() override
    {
        qputenv("HOME", SavedHome);
        FileDialogTest::TearDown();
    }
};

TEST_P(TypedNameRulesTest, ChoosesTheFileQtWould)
{
    const Typed& typed = GetParam();
    ASSERT_TRUE(QDir(Folder.path()).mkpath("home/sub"));
    // Set before the dialog opens, so that "~" leads into the test's folder and not to the home of
    // whoever runs the tests.
    qputenv("HOME", QFile::encodeName(Here() + "/home"));
    // With this file present, a typed "~root" means the file, while "~root/x.txt" still means a
    // file in root's home folder.
    WriteFile("~root", "a file called so");
    QString chosen;
    QString shows;
    Answers.Then([&](QWidget* widget) {
        Dialog = qobject_cast<QFileDialog*>(widget);
        Dialog->setDirectory(Here());
        ASSERT_TRUE(Entry("sub").isValid());
        Type(QString::fromUtf8(typed.Typed));
        // Return has two good outcomes, and the wait below ends on either: the dialog closes with
        // a name, or it stays open and moves into the typed folder.
        QTest::keyClick(Edit(), Qt::Key_Return);
        (void)QTest::qWaitFor([&] { return !Dialog->isVisible() || Shows() != Here(); }, 5000);
        // Taken before Escape, while a dialog that went into a folder is still open there.
        shows = Shows();
        if (Dialog->isVisible())
            QTest::keyClick(Dialog, Qt::Key_Escape);
    }, true);
    // The command is left out: what the dialog returns is what is checked.
    ui::TFileDialog* dialog = typed.Save ? Form->SaveDlg : Form->OpenDlg;
    chosen = dialog->Execute(Form.get());

    // Turns the table's short form into a full path: "puzzle.txt" gets the test's folder in front,
    // "<home>/x.txt" gets its home folder, and "" stays empty. Root's home differs between
    // systems, so it is asked of the user database.
    QString expected = QString::fromUtf8(typed.Chosen);
    if (expected.startsWith("<home>"))
        expected.replace("<home>", Here() + "/home");
#ifdef Q_OS_UNIX
    else if (expected.startsWith("<root>"))
        expected.replace("<root>", QFile::decodeName(getpwnam("root")->pw_dir));
#endif
    else if (!expected.isEmpty())
        expected = Here() + u'/' + expected;
    EXPECT_EQ(chosen, expected);
    if (expected.isEmpty()) {
        EXPECT_EQ(shows, Here() + "/sub") << "a typed folder is gone into";
    }
}

// A suffix is added only when saving, and only to a file name without a full stop: "puzzle"
// becomes "puzzle.txt", but "puzzle." stays. In "sub/inner/../q" the full stops belong to a
// folder, so q still gets its suffix, and the ".." is kept in the result.
const Typed TypedNames[] = {
    {"SaveAddsTheSuffix", "puzzle", "puzzle.txt", true},
    {"SaveKeepsAFullStop", "puzzle.sdk", "puzzle.sdk", true},
    {"SaveTrailingFullStop", "puzzle.", "puzzle.", true},
    {"OpenAddsNothing", "puzzle", "puzzle", false},
    {"SaveIntoAFolder", "sub", "", true},
    {"OpenIntoAFolder", "sub", "", false},
    {"SaveTypedPath", "sub/inner/../q", "sub/inner/../q.txt", true},
#ifdef Q_OS_UNIX
    {"HomeFolder", "~/x.txt", "<home>/x.txt", true},
    {"HomeFolderSuffix", "~/x", "<home>/x.txt", true},
    {"HomeFolderQuote", "~/q\"x.txt", "<home>/q\"x.txt", true},
    {"UsersHomeFolder", "~root/x.txt", "<root>/x.txt", false},
    {"AFileCalledSoWins", "~root", "~root", false},
    {"UnknownUserIsAName", "~nosuchuser-novenar/x.txt", "~nosuchuser-novenar/x.txt", true},
#endif
};

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, TypedNameRulesTest, ::testing::ValuesIn(TypedNames),
                         [](const auto& info) { return std::string(info.param.Name); });

// The Open or Save button is judged on the typed name alone: a name enables it, nothing does not.
TEST_F(FileDialogTest, ButtonFollowsTheTypedName)
{
    InTheDialog(Form->SaveAs1, [this] {
        EXPECT_FALSE(OkButton()->isEnabled());
        // None of these folders exists, yet the button must be enabled: the name is not looked up
        // on the disk.
        Type("no/such/folder/p");
        EXPECT_TRUE(OkButton()->isEnabled());
        EXPECT_EQ(OkButton()->text().remove(u'&'), "Сохранить");
        Edit()->clear();
        EXPECT_FALSE(OkButton()->isEnabled());
        // A folder chosen in the list, nothing typed: the button goes into it.
        List()->setFocus();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(Entry("sub")).center());
        EXPECT_TRUE(OkButton()->isEnabled());
        EXPECT_EQ(OkButton()->text().remove(u'&'), "Открыть");
        QTest::mouseClick(OkButton(), Qt::LeftButton);
        EXPECT_TRUE(GoesTo(Here() + "/sub"));
        // A file chosen in the list becomes the typed name.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(Entry("q.txt")).center());
        EXPECT_EQ(Edit()->text(), "q.txt");
    });
}

TEST_F(FileDialogTest, NewFolderIsMadeAndNamed)
{
    InTheDialog(Form->Open1, [this] {
        // The first folder still exists in the second round, so the new one gets a 2 after its
        // name, with no space.
        for (const QString made : {"Новая папка", "Новая папка2"}) {
            QTest::mouseClick(Button("newFolderButton"), Qt::LeftButton);
            ASSERT_TRUE(Entry(made).isValid()) << qPrintable(made);
            EXPECT_TRUE(QFileInfo(Here() + u'/' + made).isDir());
            EXPECT_EQ(List()->currentIndex().data().toString(), made);
            // The list's inline editor is reached through the focus, which shows as well that the
            // user can type the name at once.
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_TRUE(editor && editor != Edit()) << "its name is not being edited";
            EXPECT_EQ(editor->text(), made);
            // Ends the editing with the name unchanged, which the next round needs for its clash
            // of names.
            QTest::keyClick(editor, Qt::Key_Escape);
        }
    });
}

TEST_F(FileDialogTest, RenameRenamesOnTheDisk)
{
    InTheDialog(Form->Open1, [this] {
        List()->setFocus();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(Entry("p.txt")).center());
        QTest::keyClick(List(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, List());
        ASSERT_NE(editor, Edit());
        // Selects the whole name, suffix included, so that the typed one replaces all of it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "renamed.txt");
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(Entry("renamed.txt").isValid()) << "the list shows the new name";
    });
    // The old contents under the new name show that the file was moved and not made anew.
    EXPECT_EQ(ReadFile("renamed.txt"), SavedPuzzle);
    EXPECT_FALSE(QFile::exists(PathOf("p.txt")));
}

// Qt's own question before deleting; "No" keeps the file.
TEST_F(FileDialogTest, DeleteAsksThenDeletes)
{
    // "No" goes first, because the file must survive that round to be deleted in the next.
    for (const bool yes : {false, true}) {
        QString asked;
        InTheDialog(Form->Open1, [&] {
            List()->setFocus();
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(Entry("p.txt")).center());
            // Queued before Delete is pressed, so that the answer is ready when the question opens
            // over the file dialog.
            Answers.Then([&](QWidget* box) {
                auto* question = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(question, nullptr);
                // Copied out for the checks after the dialog; a text that is no longer empty also
                // tells the wait below that the question was shown.
                asked = question->text();
                QTest::mouseClick(question->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
            });
            QTest::keyClick(List(), Qt::Key_Delete);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 5000));
            if (yes) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !Listed("p.txt"); }, 5000)) << "still listed";
            }
        });
        EXPECT_EQ(asked, QFileDialog::tr("Are you sure you want to delete '%1'?").arg("p.txt")) << "Qt's own question";
        // The check above would also pass with no translation loaded, since tr would then return
        // the same English text; this one rules that out.
        EXPECT_FALSE(asked.startsWith("Are you sure")) << "in Russian";
        EXPECT_EQ(QFile::exists(PathOf("p.txt")), !yes);
    }
}

}  // namespace
}  // namespace novenar::testing
