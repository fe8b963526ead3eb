// Puzzle files on real disks: what is refused untouched, and what a failed save keeps.
#include "files/IoError.h"
#include "files/disk/PuzzleDisk.h"
#include "tests/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace novenar::testing {
namespace {

const QByteArray OldPuzzle =
    "530070000\r\n600195000\r\n098000060\r\n800060003\r\n400803001\r\n"
    "700020006\r\n060000280\r\n000419005\r\n000080079\r\n";

std::array<char, files::PuzzleFileSize> NewPuzzle()
{
    std::int32_t givens[9][9] = {};
    givens[0][0] = 1;
    givens[8][8] = 9;
    return files::FormatPuzzle(givens);
}

QByteArray NewPuzzleBytes()
{
    const auto bytes = NewPuzzle();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const files::IoError& error) {
        return error.what();
    }
    return "<no error>";
}

class PuzzleDiskTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;

    QString PathOf(const QString& name) const { return Folder.filePath(name); }
    QByteArray NativeOf(const QString& name) const { return QFile::encodeName(PathOf(name)); }

    void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Everything in a folder, hidden files and FIFOs included: a temporary file left behind shows.
    static QStringList Entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    mode_t TypeOf(const QString& name) const
    {
        struct stat status {};
        return lstat(NativeOf(name).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
    }
};

// Something that is not a regular file, made in the test's folder under the name "target".
struct Oddity {
    const char* Name;
    mode_t Type;
    const char* What;  // how the refusal names it
};

void PrintTo(const Oddity& oddity, std::ostream* os)
{
    *os << oddity.Name;
}

class OddityTest : public PuzzleDiskTest, public ::testing::WithParamInterface<Oddity> {
protected:
    int Socket = -1;

    void TearDown() override
    {
        if (Socket >= 0)
            close(Socket);
    }

    void Make(mode_t type)
    {
        const QByteArray path = NativeOf("target");
        switch (type) {
        case S_IFIFO:
            ASSERT_EQ(mkfifo(path.constData(), 0644), 0);
            break;
        case S_IFCHR:
            // The null device's numbers, in a folder of the test's own: a faulty save would
            // replace this node, never the system's.
            if (mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                GTEST_SKIP() << "making a device node needs root";
            break;
        case S_IFSOCK: {
            Socket = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(path.size(), static_cast<qsizetype>(sizeof address.sun_path));
            std::copy(path.begin(), path.end(), address.sun_path);
            ASSERT_EQ(bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            break;
        }
        case S_IFDIR:
            ASSERT_TRUE(QDir(Folder.path()).mkdir("target"));
            break;
        }
    }
};

TEST_P(OddityTest, IsNeitherReadNorReplaced)
{
    const Oddity& oddity = GetParam();
    Make(oddity.Type);
    if (IsSkipped())
        return;

    files::ReadProgress progress;
    EXPECT_EQ(ErrorOf([&] { files::ReadPuzzleFile(PathOf("target"), progress); }),
              std::string("Открыть можно только обычный файл: «target» — ") + oddity.What);
    EXPECT_EQ(ErrorOf([&] { files::WritePuzzleFile(PathOf("target"), NewPuzzle()); }),
              std::string("Сохранить можно только в обычный файл: «target» — ") + oddity.What);
    EXPECT_EQ(TypeOf("target"), oddity.Type) << "replaced";
    EXPECT_EQ(Entries(Folder.path()), QStringList{"target"});
}

const Oddity Oddities[] = {
    {"Fifo", S_IFIFO, "не обычный файл"},
    {"Device", S_IFCHR, "не обычный файл"},
    {"Socket", S_IFSOCK, "не обычный файл"},
    {"Folder", S_IFDIR, "папка"},
};

INSTANTIATE_TEST_SUITE_P(Disk, OddityTest, ::testing::ValuesIn(Oddities),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PuzzleDiskTest, SaveThroughALinkWritesTheFileItPointsTo)
{
    WriteFile(PathOf("real.txt"), OldPuzzle);
    ASSERT_EQ(symlink("real.txt", NativeOf("link.txt").constData()), 0);
    files::WritePuzzleFile(PathOf("link.txt"), NewPuzzle());

    EXPECT_EQ(ReadFile(PathOf("real.txt")), NewPuzzleBytes());
    EXPECT_EQ(TypeOf("link.txt"), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(Entries(Folder.path()), (QStringList{"link.txt", "real.txt"}));
}

// Whatever the save meets, it says so in the program's words and names the file.
TEST_F(PuzzleDiskTest, SaveAndOpenSayWhyInTheirOwnWords)
{
    ASSERT_EQ(symlink("loop.txt", NativeOf("loop.txt").constData()), 0);
    WriteFile(PathOf("file"), "");
    files::ReadProgress progress;
    const struct {
        const char* Name;
        const char* Save;
        const char* Open;
    } cases[] = {
        {"loop.txt", "слишком много уровней символических ссылок", "слишком много уровней символических ссылок"},
        {"no/such/p.txt", "папка не найдена", "файл не найден"},
        {"file/p.txt", "часть пути — не папка", "часть пути — не папка"},
    };
    for (const auto& c : cases) {
        const QString path = PathOf(c.Name);
        EXPECT_EQ(ErrorOf([&] { files::WritePuzzleFile(path, NewPuzzle()); }),
                  "Не удалось сохранить «" + path.toStdString() + "»: " + c.Save);
        EXPECT_EQ(ErrorOf([&] { files::ReadPuzzleFile(path, progress); }),
                  "Не удалось открыть «" + path.toStdString() + "»: " + c.Open);
    }
    EXPECT_EQ(TypeOf("loop.txt"), static_cast<mode_t>(S_IFLNK)) << "the loop was replaced";
    EXPECT_EQ(Entries(Folder.path()), (QStringList{"file", "loop.txt"}));
}

// A name ending in a slash names a folder, whatever stands there: nothing is made or replaced.
TEST_F(PuzzleDiskTest, ANameEndingInASlashIsAFolder)
{
    ASSERT_TRUE(QDir(Folder.path()).mkdir("dir"));
    ASSERT_EQ(symlink("dir", NativeOf("dirlink").constData()), 0);
    WriteFile(PathOf("file"), OldPuzzle);
    ASSERT_EQ(symlink("file", NativeOf("filelink").constData()), 0);
    const struct {
        const char* Name;
        const char* Says;
    } cases[] = {
        {"dirlink/", "это папка"},
        {"dir/", "это папка"},
        {"file/", "часть пути — не папка"},
        {"filelink/", "часть пути — не папка"},
        {"missing/", "папка не найдена"},
    };
    for (const auto& c : cases) {
        const QString path = PathOf(c.Name);
        EXPECT_EQ(ErrorOf([&] { files::WritePuzzleFile(path, NewPuzzle()); }),
                  "Не удалось сохранить «" + path.toStdString() + "»: " + c.Says);
    }
    EXPECT_EQ(Entries(Folder.path()), (QStringList{"dir", "dirlink", "file", "filelink"}));
    EXPECT_EQ(Entries(PathOf("dir")), QStringList());
    EXPECT_EQ(ReadFile(PathOf("file")), OldPuzzle);
    EXPECT_EQ(TypeOf("dirlink"), static_cast<mode_t>(S_IFLNK));
}

// However a link names its file, the save writes the file the link leads to, and the links
// stay links; a link to no file makes the file it names, as writing through it would.
TEST_F(PuzzleDiskTest, SaveThroughAnyLinkWritesTheFileItLeadsTo)
{
    ASSERT_TRUE(QDir(Folder.path()).mkdir("sub"));
    const struct {
        const char* Name;
        const char* Link;  // what the link "link.txt" holds, {folder} being the test's folder
        const char* File;  // the file it leads to
        bool Exists;
    } cases[] = {
        {"ByName", "real.txt", "real.txt", true},
        {"ByWholePath", "{folder}/real.txt", "real.txt", true},
        {"IntoAFolder", "sub/real.txt", "sub/real.txt", true},
        {"OutOfAFolderAndBack", "../{name}/sub/../real.txt", "real.txt", true},
        {"ThroughAnotherLink", "second.txt", "real.txt", true},
        {"ToNoFileYet", "sub/new.txt", "sub/new.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = QString::fromUtf8(c.Link)
                                 .replace("{folder}", Folder.path())
                                 .replace("{name}", QFileInfo(Folder.path()).fileName());
        for (const QString& name : QStringList{"link.txt", "second.txt", "real.txt", "sub/real.txt", "sub/new.txt"})
            QFile::remove(PathOf(name));
        WriteFile(PathOf("real.txt"), OldPuzzle);
        WriteFile(PathOf("sub/real.txt"), OldPuzzle);
        ASSERT_EQ(symlink("real.txt", NativeOf("second.txt").constData()), 0);
        ASSERT_EQ(symlink(QFile::encodeName(text).constData(), NativeOf("link.txt").constData()), 0);

        files::WritePuzzleFile(PathOf("link.txt"), NewPuzzle());
        EXPECT_EQ(ReadFile(PathOf(c.File)), NewPuzzleBytes());
        for (const QString& other : QStringList{"real.txt", "sub/real.txt"}) {
            if (other != c.File) {
                EXPECT_EQ(ReadFile(PathOf(other)), OldPuzzle) << qPrintable(other);
            }
        }
        EXPECT_EQ(TypeOf("link.txt"), static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(TypeOf("second.txt"), static_cast<mode_t>(S_IFLNK));
        EXPECT_EQ(Entries(Folder.path()), (QStringList{"link.txt", "real.txt", "second.txt", "sub"}));
        EXPECT_EQ(Entries(PathOf("sub")), c.Exists ? QStringList{"real.txt"} : (QStringList{"new.txt", "real.txt"}));
    }
}

// A replaced file keeps its owner, its group and its mode, set-id bits included, which giving
// a file to its owner again would clear if done after the mode. Only root may give a file to
// another user.
TEST_F(PuzzleDiskTest, AReplacedFileKeepsItsOwnerGroupAndMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const mode_t modes[] = {0640, 02750, 04755, 0600};
    for (const mode_t mode : modes) {
        SCOPED_TRACE(mode);
        WriteFile(PathOf("p.txt"), OldPuzzle);
        ASSERT_EQ(chown(NativeOf("p.txt").constData(), 65534, 65534), 0);
        ASSERT_EQ(chmod(NativeOf("p.txt").constData(), mode), 0);
        files::WritePuzzleFile(PathOf("p.txt"), NewPuzzle());
        struct stat status {};
        ASSERT_EQ(stat(NativeOf("p.txt").constData(), &status), 0);
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(ReadFile(PathOf("p.txt")), NewPuzzleBytes());
        QFile::remove(PathOf("p.txt"));
    }
}

// A name or a path as long as the system allows leaves no room for a temporary name made of
// it: the save makes a short one of its own.
TEST_F(PuzzleDiskTest, TheLongestNamesAndPathsSave)
{
    const QString longest = QString(251, u'n') + ".txt";  // 255 bytes, the most a name may have
    WriteFile(PathOf(longest), OldPuzzle);
    files::WritePuzzleFile(PathOf(longest), NewPuzzle());
    EXPECT_EQ(ReadFile(PathOf(longest)), NewPuzzleBytes());

    QString deep = Folder.path();
    while (deep.size() < 4000)
        deep += "/" + QString(200, u'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString far = deep + "/" + QString(4090 - deep.size() - 5, u'p') + ".txt";
    ASSERT_EQ(QFile::encodeName(far).size(), 4090);
    WriteFile(far, OldPuzzle);
    files::WritePuzzleFile(far, NewPuzzle());
    EXPECT_EQ(ReadFile(far), NewPuzzleBytes());
    EXPECT_EQ(Entries(deep).size(), 1);
}

TEST_F(PuzzleDiskTest, ReadFailureIsAnIoError)
{
    files::ReadProgress progress;
    EXPECT_EQ(ErrorOf([&] { files::ReadPuzzleFile("/proc/self/mem", progress); }),
              "Не удалось прочитать «/proc/self/mem»: ошибка ввода-вывода");
}

TEST_F(PuzzleDiskTest, ReadCountsItsBytesAndStopsWhenAsked)
{
    WriteFile(PathOf("p.txt"), OldPuzzle);
    files::ReadProgress progress;
    const files::Puzzle puzzle = files::ReadPuzzleFile(PathOf("p.txt"), progress);
    EXPECT_EQ(puzzle.Givens[4][3], 8);
    EXPECT_EQ(progress.BytesRead, 99);
    EXPECT_EQ(progress.Size, 99);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(files::ReadPuzzleFile(PathOf("p.txt"), progress, stop.get_token()), files::Cancelled);
}

// A save asked to stop puts nothing in place, over a file or for a new name.
TEST_F(PuzzleDiskTest, ASaveAskedToStopLeavesTheFolderAsItWas)
{
    WriteFile(PathOf("p.txt"), OldPuzzle);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(files::WritePuzzleFile(PathOf("p.txt"), NewPuzzle(), stop.get_token()), files::Cancelled);
    EXPECT_THROW(files::WritePuzzleFile(PathOf("new.txt"), NewPuzzle(), stop.get_token()), files::Cancelled);
    EXPECT_EQ(ReadFile(PathOf("p.txt")), OldPuzzle);
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"p.txt"});
}

// A Cancel that takes the save's turn first keeps the file and makes none, and is told so; once
// a save has taken its turn, a Cancel is told it came too late, and a stop no longer stops it.
TEST_F(PuzzleDiskTest, ASaveTurnGoesToWhicheverComesFirst)
{
    WriteFile(PathOf("p.txt"), OldPuzzle);
    for (const char* name : {"p.txt", "new.txt"}) {
        files::SaveTurn cancelled;
        EXPECT_TRUE(cancelled.Cancel());
        EXPECT_THROW(files::WritePuzzleFile(PathOf(name), NewPuzzle(), {}, &cancelled), files::Cancelled) << name;
        EXPECT_TRUE(cancelled.Cancel()) << name;
    }
    EXPECT_EQ(ReadFile(PathOf("p.txt")), OldPuzzle);
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"p.txt"});

    for (const char* name : {"p.txt", "new.txt"}) {
        files::SaveTurn saved;
        files::WritePuzzleFile(PathOf(name), NewPuzzle(), {}, &saved);
        EXPECT_FALSE(saved.Cancel()) << name << ": the save had changed the file";
        EXPECT_FALSE(saved.Cancelled()) << name;
        EXPECT_EQ(ReadFile(PathOf(name)), NewPuzzleBytes()) << name;
    }

    files::SaveTurn taken;
    ASSERT_TRUE(taken.Take());
    std::stop_source stop;
    stop.request_stop();
    WriteFile(PathOf("p.txt"), OldPuzzle);
    files::WritePuzzleFile(PathOf("p.txt"), NewPuzzle(), stop.get_token(), &taken);
    EXPECT_EQ(ReadFile(PathOf("p.txt")), NewPuzzleBytes());
    EXPECT_FALSE(taken.Cancel());
}

// A limit below the file's 99 bytes fails the write part-way, or at once; the old file stays.
class FileSizeLimitTest : public PuzzleDiskTest, public ::testing::WithParamInterface<int> {};

TEST_P(FileSizeLimitTest, FailedSaveKeepsTheOldFile)
{
    const int limit = GetParam();
    WriteFile(PathOf("p.txt"), OldPuzzle);
    QProcess child;
    child.start(QStringLiteral(NOVENAR_SAVE_CHILD), {PathOf("p.txt"), QString::number(limit)});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());

    EXPECT_EQ(child.exitCode(), 1) << qPrintable(output);
    EXPECT_EQ(output, "Не удалось сохранить «" + PathOf("p.txt") + "»: файл слишком большой");
    EXPECT_EQ(ReadFile(PathOf("p.txt")), OldPuzzle);
    EXPECT_EQ(Entries(Folder.path()), QStringList{"p.txt"});
}

INSTANTIATE_TEST_SUITE_P(Disk, FileSizeLimitTest, ::testing::Values(0, 1, 50, 98));

TEST_F(PuzzleDiskTest, SaveUnderAGenerousLimitSucceeds)
{
    WriteFile(PathOf("p.txt"), OldPuzzle);
    QProcess child;
    child.start(QStringLiteral(NOVENAR_SAVE_CHILD), {PathOf("p.txt"), "99"});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
    EXPECT_EQ(ReadFile(PathOf("p.txt")), NewPuzzleBytes());
}

// A real full disk: a small tmpfs of the test's own, filled to the last byte.
class FullDiskTest : public PuzzleDiskTest {
protected:
    QString Mount;

    void SetUp() override
    {
        ASSERT_TRUE(QDir(Folder.path()).mkdir("disk"));
        const QByteArray where = QFile::encodeName(PathOf("disk"));
        if (mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
            // Only a user, or a container, without the right to mount is excused.
            ASSERT_EQ(errno, EPERM) << std::strerror(errno);
            GTEST_SKIP() << "this user may not mount a file system";
        }
        Mount = PathOf("disk");
    }

    void TearDown() override
    {
        if (!Mount.isEmpty())
            umount2(QFile::encodeName(Mount).constData(), MNT_DETACH);
    }

    void Fill()
    {
        QFile filler(Mount + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
};

TEST_F(FullDiskTest, SaveFailsAndKeepsTheOldFile)
{
    WriteFile(Mount + "/p.txt", OldPuzzle);
    Fill();

    EXPECT_EQ(ErrorOf([&] { files::WritePuzzleFile(Mount + "/p.txt", NewPuzzle()); }),
              "Не удалось сохранить «" + (Mount + "/p.txt").toStdString() + "»: нет места на диске");
    EXPECT_EQ(ReadFile(Mount + "/p.txt"), OldPuzzle);
    EXPECT_EQ(Entries(Mount), (QStringList{"filler", "p.txt"}));
}

TEST_F(FullDiskTest, NewFileOnAFullDiskIsNotLeftBehind)
{
    Fill();
    EXPECT_EQ(ErrorOf([&] { files::WritePuzzleFile(Mount + "/new.txt", NewPuzzle()); }),
              "Не удалось сохранить «" + (Mount + "/new.txt").toStdString() + "»: нет места на диске");
    EXPECT_EQ(Entries(Mount), QStringList{"filler"});
}

}  // namespace
}  // namespace novenar::testing
