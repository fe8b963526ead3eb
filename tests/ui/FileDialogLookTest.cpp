// The file dialog's look: the user's usual folders in a side bar that shows their names whole,
// and columns that show every name, size, type and date whole.
#include "WindowFixture.h"

#include "ui/dialog/Chooser.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>

namespace novenar::testing {
namespace {

class FileDialogLookTest : public WindowFixture {
protected:
    QTemporaryDir Folder;

    // Runs `look` on the open dialog while it shows, then cancels the dialog.
    void LookAtOpenDialog(std::function<void(dialog::TChooser*)> look)
    {
        Answers.Then([look](QWidget* widget) {
            auto* dialog = qobject_cast<dialog::TChooser*>(widget);
            ASSERT_NE(dialog, nullptr);
            look(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        Command(Form->Open1);
    }
};

TEST_F(FileDialogLookTest, ColumnsShowWhatTheyHoldWhole)
{
    // Names, types and dates longer than the English ones Qt sizes its columns for.
    ASSERT_TRUE(QDir(Folder.path()).mkdir("Головоломки для долгих зимних вечеров"));
    for (const char* name : {"первая.txt", "трудная головоломка из воскресной газеты, решённая наполовину.txt"}) {
        QFile file(Folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(99, '0'));
    }

    LookAtOpenDialog([this](dialog::TChooser* dialog) {
        dialog->GoTo(Folder.path());
        QTreeView* list = dialog->List();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Listed() && list->model()->rowCount() == 3; }, 5000));
        QHeaderView* header = list->header();
        // The columns narrower than their heading or than an entry of theirs needs.
        auto cut = [list, header] {
            QStringList columns;
            for (int column = 0; column < header->count(); ++column) {
                int needed = header->sectionSizeHint(column);
                for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                    needed = std::max(needed, list->sizeHintForIndex(list->model()->index(row, column, list->rootIndex())).width());
                if (header->sectionSize(column) < needed)
                    columns << header->model()->headerData(column, Qt::Horizontal).toString();
            }
            return columns;
        };
        EXPECT_TRUE(QTest::qWaitFor([&cut] { return cut().isEmpty(); }, 2000))
            << "cut: " << qPrintable(cut().join(", "));
        EXPECT_EQ(header->count(), 4);
    });
}

#ifdef Q_OS_UNIX
// Where the usual folders are: HOME, and the folders the user renamed in user-dirs.dirs.
struct PlacesCase {
    const char* Name;
    std::vector<const char*> Folders;  // made in the home folder
    const char* UserDirs;              // the user's user-dirs.dirs, if any
    std::vector<const char*> Places;   // the side bar, in the home folder, "" for home itself
};

void PrintTo(const PlacesCase& test, std::ostream* out)
{
    *out << test.Name;
}

class SideBarTest : public FileDialogLookTest, public ::testing::WithParamInterface<PlacesCase> {
protected:
    QByteArray SavedHome = qgetenv("HOME");
    QByteArray SavedConfig = qgetenv("XDG_CONFIG_HOME");

    void TearDown() override
    {
        qputenv("HOME", SavedHome);
        SavedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", SavedConfig);
        FileDialogLookTest::TearDown();
    }
};

TEST_P(SideBarTest, HoldsTheHomeFolderAndTheUsualFoldersThatExist)
{
    const PlacesCase& test = GetParam();
    const QString home = Folder.filePath("home");
    QDir().mkpath(home + "/.config");
    for (const char* folder : test.Folders)
        ASSERT_TRUE(QDir(home).mkpath(QString::fromUtf8(folder)));
    if (test.UserDirs) {
        QFile dirs(home + "/.config/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write(test.UserDirs);
    }
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));

    QStringList expected;
    for (const char* place : test.Places)
        expected << QDir::cleanPath(home + u'/' + QString::fromUtf8(place));
    expected << "";  // the computer
    QStringList shown;
    LookAtOpenDialog([&](dialog::TChooser* dialog) {
        QListWidget* sideBar = dialog->Places();
        // Each place answers its own look.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sideBar->count() == expected.size(); }, 5000)) << sideBar->count();
        QTest::qWait(100);  // and no more come
        for (int row = 0; row < sideBar->count(); ++row) {
            QListWidgetItem* place = sideBar->item(row);
            shown << place->data(Qt::UserRole).toString();
            EXPECT_LE(sideBar->sizeHintForIndex(sideBar->model()->index(row, 0)).width(), sideBar->viewport()->width())
                << "cut: " << qPrintable(place->text());
        }
    });
    EXPECT_EQ(shown.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    , SideBarTest,
    ::testing::Values(
        PlacesCase{"EnglishNamesDownloadsMissing", {"Desktop", "Documents", "Music"}, nullptr, {"", "Desktop", "Documents"}},
        PlacesCase{"RussianNames",
                   {"Рабочий стол", "Документы", "Загрузки", "Desktop"},
                   "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n"
                   "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n",
                   {"", "Рабочий стол", "Документы", "Загрузки"}},
        PlacesCase{"TurnedOffFoldersAreHome",
                   {"Downloads"},
                   "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n",
                   {"", "Downloads"}},
        PlacesCase{"NoUsualFolders", {}, nullptr, {""}}),
    [](const ::testing::TestParamInfo<PlacesCase>& info) { return std::string(info.param.Name); });
#endif

}  // namespace
}  // namespace novenar::testing
