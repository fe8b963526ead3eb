// The program's own file dialog on a disk that answers: every way of going to a folder, the
// typed-name rules, the button, new folders, the list's order, hidden files and type-ahead.
#include "FilesFixture.h"

#include "ui/dialog/Chooser.h"
#include "ui/dialog/FolderModel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include <functional>

#ifdef Q_OS_UNIX
#include <pwd.h>
#endif

namespace novenar::testing {
namespace {

using dialog::TChooser;

class FileDialogTest : public FilesFixture {
protected:
    TChooser* Dialog = nullptr;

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

    // Runs `act` in the dialog of `command`, shown in the test's folder and listed; whatever
    // the dialog then returns is the command's.
    void InTheDialog(QAction* command, std::function<void()> act, bool closes = false)
    {
        Answers.Then([this, act, closes](QWidget* widget) {
            Dialog = qobject_cast<TChooser*>(widget);
            ASSERT_NE(Dialog, nullptr);
            ASSERT_TRUE(GoesTo(Here()));
            act();
            if (!closes && Dialog->isVisible())
                QTest::keyClick(Dialog, Qt::Key_Escape);
        }, true);
        Command(command);
    }

    QLineEdit* Edit() const { return Dialog->NameEdit(); }
    QTreeView* List() const { return Dialog->List(); }

    // Goes to `folder` and waits until it is listed whole.
    bool GoesTo(const QString& folder)
    {
        Dialog->GoTo(folder);
        return Reaches(folder);
    }

    // Waits until the dialog shows `folder`, listed whole.
    bool Reaches(const QString& folder) const
    {
        return QTest::qWaitFor([&] { return Dialog->Folder() == folder && Dialog->Listed(); }, 5000);
    }

    // The names listed, in the list's order.
    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < List()->model()->rowCount(); ++row)
            names << List()->model()->index(row, 0).data().toString();
        return names;
    }

    QModelIndex Entry(const QString& name) const
    {
        return List()->model()->index(static_cast<int>(Names().indexOf(name)), 0);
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

    void ClickEntry(const QString& name)
    {
        ASSERT_TRUE(Entry(name).isValid()) << qPrintable(name);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(Entry(name)).center());
    }
};

// Into a folder and out again, each way; Back and Forward retrace the way.
TEST_F(FileDialogTest, GoesToFoldersEveryWay)
{
    InTheDialog(Form->Open1, [this] {
        const QString sub = Here() + "/sub";
        DoubleClick("sub");
        ASSERT_TRUE(Reaches(sub)) << "a double click";
        EXPECT_TRUE(Dialog->BackButton()->isEnabled());
        EXPECT_FALSE(Dialog->ForwardButton()->isEnabled());
        QTest::mouseClick(Dialog->UpButton(), Qt::LeftButton);
        ASSERT_TRUE(Reaches(Here())) << "the parent folder's button";
        QTest::mouseClick(Dialog->BackButton(), Qt::LeftButton);
        ASSERT_TRUE(Reaches(sub)) << "Back";
        EXPECT_TRUE(Dialog->ForwardButton()->isEnabled());
        QTest::mouseClick(Dialog->ForwardButton(), Qt::LeftButton);
        ASSERT_TRUE(Reaches(Here())) << "Forward";
        EXPECT_FALSE(Dialog->ForwardButton()->isEnabled());

        List()->setFocus();
        List()->setCurrentIndex(Entry("sub"));
        QTest::keyClick(List(), Qt::Key_Return);
        ASSERT_TRUE(Reaches(sub)) << "Enter on a folder";
        EXPECT_TRUE(Dialog->isVisible()) << "Enter on a folder goes into it and chooses nothing";
        QTest::keyClick(List(), Qt::Key_Backspace);
        ASSERT_TRUE(Reaches(Here())) << "Backspace";
        QTest::keyClick(List(), Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(Reaches(sub)) << "Alt+Left";
        QTest::keyClick(List(), Qt::Key_Up, Qt::AltModifier);
        ASSERT_TRUE(Reaches(Here())) << "Alt+Up";

        Type("sub/inner");
        QTest::keyClick(Edit(), Qt::Key_Return);
        ASSERT_TRUE(Reaches(sub + "/inner")) << "a typed folder";
        EXPECT_EQ(Edit()->text(), "") << "the folder's name is not left as a file's";
        Type("..");
        EXPECT_EQ(Dialog->AcceptButton()->text().remove(u'&'), "Открыть");
        QTest::keyClick(Edit(), Qt::Key_Return);
        ASSERT_TRUE(Reaches(sub)) << "\"..\"";

        QLineEdit* path = Dialog->PathBox()->lineEdit();
        path->selectAll();
        QTest::keyClicks(path, Here() + "/sub/inner");
        QTest::keyClick(path, Qt::Key_Return);
        ASSERT_TRUE(Reaches(sub + "/inner")) << "a folder typed as the path";
        EXPECT_TRUE(Dialog->isVisible());

        QListWidget* places = Dialog->Places();
        ASSERT_GT(places->count(), 0);
        QListWidgetItem* computer = places->item(places->count() - 1);
        QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualItemRect(computer).center());
        ASSERT_TRUE(Reaches(QString())) << "the computer, at the side";
        EXPECT_FALSE(Dialog->UpButton()->isEnabled()) << "nothing is above the computer";
        EXPECT_FALSE(Names().isEmpty()) << "the computer lists its drives";
        DoubleClick(Names().front());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Dialog->Folder().isEmpty() && Dialog->Listed(); }, 5000))
            << "into a drive";
    });
    EXPECT_TRUE(Answers.Messages.empty());
}

// A folder that is not there, typed as the path, is said to be so, and the dialog stays.
TEST_F(FileDialogTest, AMissingFolderTypedAsThePathIsSaidToBeMissing)
{
    InTheDialog(Form->Open1, [this] {
        Answers.CloseMessage();
        QLineEdit* path = Dialog->PathBox()->lineEdit();
        path->selectAll();
        QTest::keyClicks(path, Here() + "/no such folder");
        QTest::keyClick(path, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Answers.Messages.empty(); }, 5000));
        EXPECT_EQ(Dialog->Folder(), Here());
        EXPECT_EQ(path->text(), QDir::toNativeSeparators(Here()));
    });
    ASSERT_EQ(Answers.Messages.size(), 1u);
    EXPECT_TRUE(Answers.Messages[0].Text.startsWith(Here() + "/no such folder\nКаталог не найден."))
        << qPrintable(Answers.Messages[0].Text);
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
    qputenv("HOME", QFile::encodeName(Here() + "/home"));
    WriteFile("~root", "a file called so");
    QString shows;
    Answers.Then([&](QWidget* widget) {
        Dialog = qobject_cast<TChooser*>(widget);
        ASSERT_TRUE(GoesTo(Here()));
        Type(QString::fromUtf8(typed.Typed));
        QTest::keyClick(Edit(), Qt::Key_Return);
        (void)QTest::qWaitFor([&] { return !Dialog->isVisible() || (Dialog->Folder() != Here() && Dialog->Listed()); }, 5000);
        shows = Dialog->Folder();
        if (Dialog->isVisible())
            QTest::keyClick(Dialog, Qt::Key_Escape);
    }, true);
    // The command is left out: what the dialog returns is what is checked.
    ui::TFileDialog* dialog = typed.Save ? Form->SaveDlg : Form->OpenDlg;
    const QString chosen = dialog->Execute(Form.get());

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
        QPushButton* ok = Dialog->AcceptButton();
        EXPECT_FALSE(ok->isEnabled());
        Type("no/such/folder/p");
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(ok->text().remove(u'&'), "Сохранить");
        Edit()->clear();
        EXPECT_FALSE(ok->isEnabled());
        // A folder chosen in the list, nothing typed: the button goes into it.
        List()->setFocus();
        ClickEntry("sub");
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(ok->text().remove(u'&'), "Открыть");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(Reaches(Here() + "/sub"));
        // A file chosen in the list becomes the typed name.
        ClickEntry("q.txt");
        EXPECT_EQ(Edit()->text(), "q.txt");
        EXPECT_EQ(ok->text().remove(u'&'), "Сохранить");
    });
}

// Save as makes a folder under the name typed in its row; Escape there makes none.
TEST_F(FileDialogTest, NewFolderIsNamedThenMade)
{
    InTheDialog(Form->SaveAs1, [this] {
        QToolButton* make = Dialog->NewFolderButton();
        ASSERT_NE(make, nullptr);
        for (const QString name : {"Головоломки", ""}) {
            QTest::mouseClick(make, Qt::LeftButton);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_TRUE(editor && editor != Edit()) << "no name is being edited";
            EXPECT_EQ(editor->text(), "Новая папка");
            if (name.isEmpty()) {
                QTest::keyClick(editor, Qt::Key_Escape);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !Names().contains("Новая папка"); }, 5000));
                continue;
            }
            editor->setText(name);  // QTest types Latin letters only
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog->Listed() && Names().contains(name); }, 5000));
            EXPECT_TRUE(QFileInfo(Here() + u'/' + name).isDir());
            EXPECT_EQ(List()->currentIndex().data().toString(), name) << "the new folder is chosen";
        }
        EXPECT_EQ(QDir(Here()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"sub", "Головоломки"}));
    });
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList{"p.txt"});
}

// Open has no new folder, and neither dialog renames, deletes or moves anything.
TEST_F(FileDialogTest, ChangesNothingOnTheDisk)
{
    InTheDialog(Form->Open1, [this] {
        EXPECT_EQ(Dialog->NewFolderButton(), nullptr);
        List()->setFocus();
        ClickEntry("p.txt");
        for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Delete})
            QTest::keyClick(List(), key);
        EXPECT_EQ(QApplication::focusWidget(), List()) << "no name is being edited";
        EXPECT_FALSE(List()->dragEnabled());
        EXPECT_FALSE(List()->viewport()->acceptDrops());
    });
    EXPECT_EQ(ReadFile("p.txt"), SavedPuzzle);
    EXPECT_TRUE(Answers.Messages.empty());
}

// Folders first, whichever column sorts and whichever way; names as people read them.
TEST_F(FileDialogTest, SortsFoldersFirstByAnyColumn)
{
    WriteFile("b10.txt", QByteArray(10, '0'));
    WriteFile("b9.txt", QByteArray(300, '0'));
    WriteFile("A.txt", QByteArray(5, '0'));
    ASSERT_TRUE(QDir(Folder.path()).mkdir("Z"));
    InTheDialog(Form->Open1, [this] {
        EXPECT_EQ(Names(), (QStringList{"sub", "Z", "A.txt", "b9.txt", "b10.txt", "p.txt"}));
        const auto sortBy = [this](int column, const QStringList& expected) {
            QHeaderView* header = List()->header();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
            EXPECT_TRUE(QTest::qWaitFor([&] { return Names() == expected; }, 5000))
                << column << ": " << qPrintable(Names().join(' '));
        };
        sortBy(dialog::NameColumn, {"Z", "sub", "p.txt", "b10.txt", "b9.txt", "A.txt"});
        sortBy(dialog::SizeColumn, {"sub", "Z", "A.txt", "b10.txt", "p.txt", "b9.txt"});
        sortBy(dialog::SizeColumn, {"Z", "sub", "b9.txt", "p.txt", "b10.txt", "A.txt"});
    });
}

// Hidden files are left out; a name typed in the list goes to the first entry it begins.
TEST_F(FileDialogTest, HidesHiddenFilesAndFindsWhatIsTyped)
{
    WriteFile(".hidden.txt", SavedPuzzle);
    ASSERT_TRUE(QDir(Folder.path()).mkdir(".hidden"));
    WriteFile("puzzle.txt", SavedPuzzle);
    InTheDialog(Form->Open1, [this] {
        EXPECT_EQ(Names(), (QStringList{"sub", "p.txt", "puzzle.txt"}));
        List()->setFocus();
        QTest::keyClicks(List(), "pu");
        EXPECT_EQ(List()->currentIndex().data().toString(), "puzzle.txt");
    });
}

}  // namespace
}  // namespace novenar::testing
