// A folder's listing for the file dialog, on a real folder holding one of each kind of entry.
#include "files/disk/Folders.h"
#include "tests/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace novenar::testing {
namespace {

// Runs files::ListFolder on a real temporary folder that each test fills for itself. The helpers
// put files and links there, and List gathers what the callback receives into a map by name, so
// the checks don't depend on the order in which the disk gives entries. One test checks which
// entries are reported and with what details, the other when a listing stops early or is refused.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Folder.isValid()); }

    QByteArray NativeOf(const char* name) const { return QFile::encodeName(Folder.filePath(name)); }

    // A failed ASSERT here leaves only this helper; the calling test is marked failed but runs on.
    void Write(const char* name, const QByteArray& bytes)
    {
        QFile file(Folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The target is stored as given: a relative one is resolved from the link's own folder, and it
    // need not exist.
    void Link(const char* target, const char* name)
    {
        ASSERT_EQ(symlink(target, NativeOf(name).constData()), 0) << name;
    }

    std::map<QString, files::FolderEntry> List(bool* opened = nullptr) const
    {
        std::map<QString, files::FolderEntry> found;
        const bool was = files::ListFolder(Folder.path(), [&](files::FolderEntry&& entry) {
            // Checked before emplace, which would silently keep the first of two equal names.
            EXPECT_FALSE(found.contains(entry.Name)) << entry.Name.toStdString() << " twice";
            found.emplace(entry.Name, std::move(entry));
            return true;
        });
        if (opened)
            *opened = was;
        return found;
    }

    QTemporaryDir Folder;
};

TEST_F(FoldersTest, ListsFilesFoldersAndLinksAsTheyLead)
{
    Write("a.txt", "123456789");
    Write("имя с пробелом", "");
    ASSERT_TRUE(QDir(Folder.path()).mkdir("sub"));
    Link("a.txt", "to-file");
    Link("sub", "to-folder");
    Link("nowhere", "broken");
    Write(".hidden", "x");
    ASSERT_TRUE(QDir(Folder.path()).mkdir(".hidden-folder"));
    ASSERT_EQ(mkfifo(NativeOf("fifo").constData(), 0644), 0);
    // A time of its own, to the millisecond, far from any time zone's change.
    const timeval times[2] = {{1700000000, 250000}, {1700000000, 250000}};
    // Set after the writing, which would itself change the time. 1700000000 s and 250000 µs make
    // 1700000000250 ms below.
    ASSERT_EQ(utimes(NativeOf("a.txt").constData(), times), 0);

    bool opened = false;
    const auto found = List(&opened);
    EXPECT_TRUE(opened);
    // Nine entries were made; the broken link, the two hidden ones and the FIFO must not be
    // listed.
    ASSERT_EQ(found.size(), 5u);
    struct Expected {
        const char* Name;
        bool Folder;
        bool Link;
        std::int64_t Size;
    };
    const Expected expected[] = {
        {"a.txt", false, false, 9},
        {"имя с пробелом", false, false, 0},
        {"sub", true, false, 0},
        {"to-file", false, true, 9},
        {"to-folder", true, true, 0},
    };
    for (const Expected& entry : expected) {
        SCOPED_TRACE(entry.Name);
        const auto it = found.find(QString::fromUtf8(entry.Name));
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->second.Folder, entry.Folder);
        EXPECT_EQ(it->second.Link, entry.Link);
        EXPECT_EQ(it->second.Size, entry.Size);
    }
    EXPECT_EQ(found.at("a.txt").Modified, std::int64_t{1700000000250});
    EXPECT_EQ(found.at("to-file").Modified, std::int64_t{1700000000250}) << "its file's time, as the link leads";
}

TEST_F(FoldersTest, StopsWhenToldAndRefusesWhatIsNoFolder)
{
    for (const char* name : {"1", "2", "3", "4"})
        Write(name, "");
    int calls = 0;
    // The second call returns false (2 < 2), so two of the four files are never handed over, yet a
    // listing stopped this way still counts as opened.
    EXPECT_TRUE(files::ListFolder(Folder.path(), [&](files::FolderEntry&&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);

    const auto none = [](files::FolderEntry&&) {
        ADD_FAILURE() << "an entry of what is no folder";
        return true;
    };
    EXPECT_FALSE(files::ListFolder(Folder.filePath("1"), none)) << "a file";
    EXPECT_FALSE(files::ListFolder(Folder.filePath("missing"), none));
    ASSERT_TRUE(QDir(Folder.path()).mkdir("empty"));
    // An empty folder differs from a refused one only by the result: true, with no entry.
    EXPECT_TRUE(files::ListFolder(Folder.filePath("empty"), none));
}

}  // namespace
}  // namespace novenar::testing
