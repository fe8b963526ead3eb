// Saves where the system holds the program back: no /proc, another user's link in a shared
// folder, a folder that may be written and searched but not read, two users sharing a folder.
// Setting each up needs root (a mount namespace, the kernel's link protection, other users);
// the save runs in a child.
#include "tests/QtPrinting.h"
#include "tests/SavedPuzzles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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


// Two users who share a folder, Anna and Boris, with ids of the test's own that no account has:
// a child takes them (setgroups, setresgid, setresuid), so no account is made. Anna's file is
// saved over by Boris, and each scene checks who owns it, who may use it, and that Anna can
// still open it and save it again.
constexpr uid_t Anna = 62801, Boris = 62802;
constexpr gid_t AnnasGroup = 62801, BorissGroup = 62802, Shared = 62810;

// The access ACL as the kernel keeps it: a version, then entries of a tag, permissions and an id.
using AclEntry = std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>;
enum : std::uint16_t { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
constexpr std::uint32_t NoId = 0xFFFFFFFFu;

QByteArray AclValue(std::vector<AclEntry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const AclEntry& a, const AclEntry& b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : std::get<2>(a) < std::get<2>(b);
    });
    QByteArray value;
    const auto put = [&](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value += static_cast<char>(number >> (8 * i) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return value;
}

std::vector<AclEntry> AclOf(const QString& path)
{
    char value[1024];
    const ssize_t length = getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", value, sizeof value);
    std::vector<AclEntry> entries;
    const auto at = [&](ssize_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(value[i])); };
    for (ssize_t i = 4; i + 8 <= length; i += 8)
        entries.emplace_back(at(i) | at(i + 1) << 8, at(i + 2) | at(i + 3) << 8,
                             at(i + 4) | at(i + 5) << 8 | at(i + 6) << 16 | at(i + 7) << 24);
    return entries;
}

struct SharedScene {
    const char* Name;
    uid_t FolderOwner;
    gid_t FolderGroup;
    mode_t FolderMode;
    uid_t FileOwner;  // Anna, or Boris for his own file
    gid_t FileGroup;
    mode_t FileMode;
    bool AclForBoris;  // Anna's file gives Boris rw- through its ACL
    // Afterwards:
    uid_t Owner;
    gid_t Group;
    mode_t Mode;
    bool SameFile;  // written in place, the same inode
};

void PrintTo(const SharedScene& scene, std::ostream* os)
{
    *os << scene.Name;
}

const SharedScene SharedScenes[] = {
    // A group folder without the set-group-id bit: Boris may give the file its group, not its
    // owner; Anna keeps her access through the ACL's entry for her.
    {"GroupFolder", 0, Shared, 0775, Anna, Shared, 0664, false, Boris, Shared, 0664, false},
    // Set-id bits go with the owner or the group they give, and stay with those kept.
    {"GroupFolderSetIdFile", 0, Shared, 0775, Anna, Shared, 06775, false, Boris, Shared, 02775, false},
    // A sticky folder lets Boris write Anna's file but not replace it: written in place.
    {"StickyFolderOpenToAll", 0, 0, 01777, Anna, AnnasGroup, 0666, false, Anna, AnnasGroup, 0666, true},
    {"StickyGroupFolder", 0, Shared, 03770, Anna, Shared, 0664, false, Anna, Shared, 0664, true},
    // Anna's private file, shared with Boris by its ACL alone.
    {"FileSharedByItsAcl", 0, 0, 0777, Anna, AnnasGroup, 0600, true, Boris, BorissGroup, 0600, false},
    // Boris's own files in his own folder keep every bit.
    {"OwnSetUserIdFile", Boris, BorissGroup, 0755, Boris, BorissGroup, 04775, false, Boris, BorissGroup, 04775, false},
    {"OwnSetGroupIdFile", Boris, BorissGroup, 0755, Boris, BorissGroup, 02775, false, Boris, BorissGroup, 02775, false},
    {"OwnSetBothIdsFile", Boris, BorissGroup, 0755, Boris, BorissGroup, 06755, false, Boris, BorissGroup, 06755, false},
};

class TwoUsersTest : public ::testing::TestWithParam<SharedScene> {
protected:
    QTemporaryDir Scratch;
    QString Folder;
    QString Child;

    QString File() const { return Folder + "/p.txt"; }
    QByteArray Native(const QString& path) const { return QFile::encodeName(path); }

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "taking the ids of two other users needs root";
        for (const uid_t id : {Anna, Boris})
            if (getpwuid(id))
                GTEST_SKIP() << "the user id " << id << " belongs to an account here";
        for (const gid_t id : {AnnasGroup, BorissGroup, Shared})
            if (getgrgid(id))
                GTEST_SKIP() << "the group id " << id << " belongs to a group here";
        ASSERT_EQ(chmod(Native(Scratch.path()).constData(), 0755), 0);
        Child = Scratch.filePath("save_child");
        ASSERT_TRUE(QFile::copy(QStringLiteral(NOVENAR_SAVE_CHILD), Child));
        Folder = Scratch.filePath("shared");
        ASSERT_TRUE(QDir().mkdir(Folder));
    }

    Ran As(uid_t user, const QStringList& arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("LSAN_OPTIONS");  // root's suppression file, which the user may not read
        const QString ids = user == Anna ? QStringLiteral("%1:%2,%3").arg(Anna).arg(AnnasGroup).arg(Shared)
                                         : QStringLiteral("%1:%2,%3").arg(Boris).arg(BorissGroup).arg(Shared);
        return RunProgram(Child, QStringList{"--as", ids} + arguments, environment);
    }

    struct stat Status() const
    {
        struct stat status {};
        EXPECT_EQ(stat(Native(File()).constData(), &status), 0);
        return status;
    }
};

TEST_P(TwoUsersTest, BorisSavesOverAnnasFileAndSheKeepsIt)
{
    const SharedScene& scene = GetParam();
    Write(File(), SavedPuzzle);
    ASSERT_EQ(chown(Native(File()).constData(), scene.FileOwner, scene.FileGroup), 0);
    ASSERT_EQ(chmod(Native(File()).constData(), scene.FileMode), 0);
    ASSERT_EQ(setxattr(Native(File()).constData(), "user.note", "Анна", 8, 0), 0) << std::strerror(errno);
    if (scene.AclForBoris) {
        const QByteArray acl = AclValue({{UserObj, 6, NoId}, {User, 6, Boris}, {GroupObj, 0, NoId}, {Mask, 6, NoId}, {Other, 0, NoId}});
        ASSERT_EQ(setxattr(Native(File()).constData(), "system.posix_acl_access", acl.constData(), acl.size(), 0), 0)
            << "this disk keeps no ACLs: " << std::strerror(errno);
    }
    ASSERT_EQ(chown(Native(Folder).constData(), scene.FolderOwner, scene.FolderGroup), 0);
    ASSERT_EQ(chmod(Native(Folder).constData(), scene.FolderMode), 0);
    const struct stat before = Status();
    const uid_t owner = scene.FileOwner;

    const Ran saved = As(Boris, {File()});
    EXPECT_EQ(saved.ExitCode, 0) << qPrintable(saved.Output) << qPrintable(saved.Errors);
    EXPECT_EQ(saved.Output, "");
    EXPECT_EQ(Read(File()), NewPuzzle);
    EXPECT_EQ(Entries(Folder), QStringList{"p.txt"});
    const struct stat after = Status();
    EXPECT_EQ(after.st_uid, scene.Owner);
    EXPECT_EQ(after.st_gid, scene.Group);
    EXPECT_EQ(after.st_ino == before.st_ino, scene.SameFile) << "written in place, or replaced";
    char note[16] = {};
    EXPECT_EQ(getxattr(Native(File()).constData(), "user.note", note, sizeof note), 8) << "the user's attribute was lost";
    EXPECT_STREQ(note, "Анна");
    const std::vector<AclEntry> acl = AclOf(File());
    if (scene.AclForBoris) {
        EXPECT_NE(std::find(acl.begin(), acl.end(), AclEntry{User, 6, Boris}), acl.end()) << "Boris's entry was lost";
    }
    if (acl.empty()) {
        EXPECT_EQ(after.st_mode & 07777, scene.Mode);
    } else {
        // The mode's group bits are the ACL's mask, which lets the entry for the old owner pass.
        EXPECT_EQ(after.st_mode & 07707, scene.Mode & 07707);
        EXPECT_NE(std::find(acl.begin(), acl.end(), AclEntry{User, static_cast<std::uint16_t>(scene.FileMode >> 6 & 7), owner}),
                  acl.end())
            << "no entry for the file's old owner";
    }

    // The owner of the old file may still open it and save it again, and so may Boris.
    int lockedOut = 0;
    for (const uid_t user : {owner, Boris}) {
        const Ran read = As(user, {"--read", File()});
        const Ran again = As(user, {File()});
        EXPECT_EQ(read.ExitCode, 0) << user << ": " << qPrintable(read.Output);
        EXPECT_EQ(again.ExitCode, 0) << user << ": " << qPrintable(again.Output);
        if (user == owner && (read.ExitCode != 0 || again.ExitCode != 0))
            ++lockedOut;
    }
    EXPECT_EQ(Entries(Folder), QStringList{"p.txt"});
    std::printf("%s: %s:%s %o, %s, %d owners locked out\n", scene.Name,
                after.st_uid == Anna ? "Anna" : "Boris",
                after.st_gid == Shared ? "shared" : after.st_gid == AnnasGroup ? "Anna" : "Boris",
                static_cast<unsigned>(after.st_mode & 07777), scene.SameFile ? "written in place" : "replaced", lockedOut);
}

INSTANTIATE_TEST_SUITE_P(Disk, TwoUsersTest, ::testing::ValuesIn(SharedScenes),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace novenar::testing
