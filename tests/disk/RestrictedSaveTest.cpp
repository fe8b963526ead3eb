// Saves where the system holds the program back: no /proc, another user's link in a shared
// folder, a folder that may be written and searched but not read. Setting each up needs root
// (a mount namespace, the kernel's link protection, a second user); the save runs in a child.
#include "tests/QtPrinting.h"
#include "tests/SavedPuzzles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace novenar::testing {
namespace {

struct Ran {
    int ExitCode = -1;
    QString Output;  // what the save printed: its error
    QString Errors;
};

Ran RunProgram(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForFinished(60000)) {
        process.kill();
        ADD_FAILURE() << "hung: " << qPrintable(program);
    }
    ran.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.Output = QString::fromUtf8(process.readAllStandardOutput());
    ran.Errors = QString::fromUtf8(process.readAllStandardError());
    return ran;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Where a save without /proc goes.
struct Place {
    const char* Name;
    bool Tmpfs;    // a tmpfs of the test's own, or the test's own disk
    bool OldFile;  // over a file, or to a new name
};

void PrintTo(const Place& place, std::ostream* os)
{
    *os << place.Name;
}

// A chroot or a small container has no /proc: the save still puts its file in place, by
// naming the new file from the start where it cannot name an unnamed one.
class WithoutProcTest : public ::testing::TestWithParam<Place> {
protected:
    QTemporaryDir Scratch;
    QString Folder;
    bool Mounted = false;

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "an empty /proc in a mount namespace of its own needs root";
        Folder = Scratch.path();
        if (GetParam().Tmpfs) {
            Folder = Scratch.filePath("tmpfs");
            ASSERT_TRUE(QDir().mkdir(Folder));
            ASSERT_EQ(mount("tmpfs", QFile::encodeName(Folder).constData(), "tmpfs", 0, "size=64k,mode=0755"), 0)
                << std::strerror(errno);
            Mounted = true;
        }
    }

    void TearDown() override
    {
        if (Mounted)
            umount2(QFile::encodeName(Folder).constData(), MNT_DETACH);
    }
};

TEST_P(WithoutProcTest, SavesAllTheSame)
{
    const QString target = Folder + "/p.txt";
    if (GetParam().OldFile)
        Write(target, SavedPuzzle);
    // The child's own mount namespace gets an empty tmpfs over /proc; the folder is shared.
    // Only /proc is made private there: a chroot's root may be no mount point to make private.
    const Ran ran = RunProgram("unshare", {"--mount", "--propagation", "unchanged", "sh", "-c",
                                    "mount --make-private /proc && mount -t tmpfs none /proc && "
                                    "! test -e /proc/self/fd && exec \"$0\" \"$@\"",
                                    QStringLiteral(NOVENAR_SAVE_CHILD), target});
    EXPECT_EQ(ran.ExitCode, 0) << qPrintable(ran.Output) << qPrintable(ran.Errors);
    EXPECT_EQ(ran.Output, "");
    EXPECT_EQ(Read(target), NewPuzzle);
    EXPECT_EQ(Entries(Folder), QStringList{"p.txt"});
}

const Place Places[] = {
    {"OverAFileOnTheTestsDisk", false, true},
    {"ToANewNameOnTheTestsDisk", false, false},
    {"OverAFileOnATmpfs", true, true},
    {"ToANewNameOnATmpfs", true, false},
};

INSTANTIATE_TEST_SUITE_P(Disk, WithoutProcTest, ::testing::ValuesIn(Places),
                         [](const auto& info) { return std::string(info.param.Name); });

// A save by an ordinary user, `nobody`, with the kernel's protection of links in shared
// folders on (fs.protected_symlinks=1, Debian's default). The setting is the whole system's:
// one test sets it and puts it back, and plays every scene in between.
struct Scene {
    const char* Name;
    const char* Path;  // what the user saves to
    const char* File;  // the file that holds the new puzzle afterwards, or keeps the old one
    const char* Says;  // the refusal's last words, or nothing for a save
};

const Scene Scenes[] = {
    {"AnotherUsersLinkIsRefused", "shared/theirs.txt", "home/p.txt", "нет доступа"},
    {"TheUsersOwnLinkSavesIntoItsFile", "shared/mine.txt", "home/p.txt", ""},
    {"OverAFileInAFolderThatCannotBeRead", "home/dropbox/q.txt", "home/dropbox/q.txt", ""},
    {"ToANewNameInAFolderThatCannotBeRead", "home/dropbox/new.txt", "home/dropbox/new.txt", ""},
};

class SharedFolderTest : public ::testing::Test {
protected:
    QTemporaryDir Scratch;
    QString Root;           // the scene's own folder
    QByteArray Protection;  // the setting found, put back afterwards
    uid_t User = 0;
    gid_t Group = 0;

    QString PathOf(const QString& name) const { return Root + "/" + name; }
    QByteArray NativeOf(const QString& name) const { return QFile::encodeName(PathOf(name)); }

    // Runs a program as the user, who may not read a leak suppression file of root's.
    Ran AsTheUser(const QString& program, const QStringList& arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("LSAN_OPTIONS");
        return RunProgram("setpriv",
                          QStringList{"--reuid=" + QString::number(User), "--regid=" + QString::number(Group),
                                      "--clear-groups", "--", program} +
                              arguments,
                          environment);
    }

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "setting fs.protected_symlinks and saving as the user nobody need root";
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr) << "no user nobody";
        User = nobody->pw_uid;
        Group = nobody->pw_gid;
        ASSERT_EQ(chmod(QFile::encodeName(Scratch.path()).constData(), 0755), 0);
        ASSERT_TRUE(QFile::copy(QStringLiteral(NOVENAR_SAVE_CHILD), Scratch.filePath("save_child")));
        Protection = Read("/proc/sys/fs/protected_symlinks");
        Write("/proc/sys/fs/protected_symlinks", "1");
    }

    void TearDown() override
    {
        if (!Protection.isEmpty())
            Write("/proc/sys/fs/protected_symlinks", Protection);
    }

    // The user's home with a puzzle, and a drop box in it that the user may write and search
    // but not read; a folder shared by all, as /tmp, holding a link another user (uid 12345)
    // planted to the user's puzzle, and one of the user's own.
    void Stage(const char* scene)
    {
        Root = Scratch.filePath(scene);
        ASSERT_TRUE(QDir().mkdir(Root));
        for (const char* folder : {"home", "home/dropbox", "shared"})
            ASSERT_TRUE(QDir(Root).mkdir(folder));
        Write(PathOf("home/p.txt"), SavedPuzzle);
        Write(PathOf("home/dropbox/q.txt"), SavedPuzzle);
        for (const char* name : {"home", "home/p.txt", "home/dropbox", "home/dropbox/q.txt"})
            ASSERT_EQ(chown(NativeOf(name).constData(), User, Group), 0);
        ASSERT_EQ(chmod(NativeOf("home").constData(), 0700), 0);
        ASSERT_EQ(chmod(NativeOf("home/dropbox").constData(), 0300), 0);
        ASSERT_EQ(chmod(NativeOf("shared").constData(), 01777), 0);
        ASSERT_EQ(symlink(NativeOf("home/p.txt").constData(), NativeOf("shared/theirs.txt").constData()), 0);
        ASSERT_EQ(lchown(NativeOf("shared/theirs.txt").constData(), 12345, 12345), 0);
        ASSERT_EQ(symlink(NativeOf("home/p.txt").constData(), NativeOf("shared/mine.txt").constData()), 0);
        ASSERT_EQ(lchown(NativeOf("shared/mine.txt").constData(), User, Group), 0);

        // The kernel itself refuses the planted link and lets the user's own be followed,
        // and the drop box cannot be read.
        ASSERT_NE(AsTheUser("cat", {PathOf("shared/theirs.txt")}).ExitCode, 0);
        ASSERT_EQ(AsTheUser("cat", {PathOf("shared/mine.txt")}).ExitCode, 0);
        ASSERT_NE(AsTheUser("ls", {PathOf("home/dropbox")}).ExitCode, 0);
    }
};

TEST_F(SharedFolderTest, SavesOnlyWhereTheKernelLetsTheUserWrite)
{
    for (const Scene& scene : Scenes) {
        SCOPED_TRACE(scene.Name);
        Stage(scene.Name);
        if (HasFatalFailure())
            return;
        const QString path = PathOf(scene.Path);
        const Ran ran = AsTheUser(Scratch.filePath("save_child"), {path});
        if (*scene.Says == '\0') {
            EXPECT_EQ(ran.ExitCode, 0) << qPrintable(ran.Output) << qPrintable(ran.Errors);
            EXPECT_EQ(Read(PathOf(scene.File)), NewPuzzle);
        } else {
            EXPECT_EQ(ran.Output, "Не удалось сохранить «" + path + "»: " + QString::fromUtf8(scene.Says));
            EXPECT_EQ(Read(PathOf(scene.File)), SavedPuzzle);
        }
        EXPECT_TRUE(QFileInfo(PathOf("shared/theirs.txt")).isSymLink());
        EXPECT_TRUE(QFileInfo(PathOf("shared/mine.txt")).isSymLink());
        EXPECT_EQ(Entries(PathOf("shared")), (QStringList{"mine.txt", "theirs.txt"}));
        EXPECT_EQ(Entries(PathOf("home")), (QStringList{"dropbox", "p.txt"}));
        QStringList dropbox = {"q.txt"};
        if (QString::fromUtf8(scene.File) == "home/dropbox/new.txt")
            dropbox.prepend("new.txt");
        EXPECT_EQ(Entries(PathOf("home/dropbox")), dropbox);
        struct stat status {};
        EXPECT_EQ(stat(NativeOf(scene.File).constData(), &status), 0);
        EXPECT_EQ(status.st_uid, User) << "the user's file";
    }
}

}  // namespace
}  // namespace novenar::testing
