// The disk on Unix: the calls Qt does not make the way puzzle files need them.
#include "Files.h"

#include "Failures.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace novenar::files {

Reason ReasonOf(SystemError error)
{
    switch (error.Code) {
    case ENOENT: return Reason::FileNotFound;
    case EACCES:
    case EPERM: return Reason::NoAccess;
    case ENOSPC: return Reason::NoSpace;
    case EDQUOT: return Reason::QuotaExceeded;
    case EFBIG: return Reason::FileTooLarge;
    case EROFS: return Reason::ReadOnlyDisk;
    case EIO: return Reason::InputOutput;
    case ENAMETOOLONG: return Reason::NameTooLong;
    case ELOOP: return Reason::LinkLoop;
    case ENOTDIR: return Reason::NotAFolder;
    case EISDIR: return Reason::IsAFolder;
    case ETXTBSY: return Reason::InUse;
    case EOPNOTSUPP: return Reason::NotSupported;
    case ECONNABORTED: return Reason::ConnectionAborted;
    case ENOTCONN: return Reason::NotConnected;
    case ESTALE: return Reason::StaleFile;
    case ETIMEDOUT: return Reason::TimedOut;
    case EHOSTDOWN: return Reason::ServerDown;
    default: return Reason::Other;
    }
}

namespace {

SystemError LastError()
{
    return {errno};
}

// A call that a signal interrupted is made again.
template <typename Call>
auto Retry(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// A descriptor closed when it goes out of scope, unless kept.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : Fd(fd) {}
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return Fd; }
    void Reset(int fd)
    {
        if (Fd >= 0)
            close(Fd);
        Fd = fd;
    }
    int Release() { return std::exchange(Fd, -1); }
    // Closes now and says whether the system took everything; a close can report a write error.
    bool Close() { return close(std::exchange(Fd, -1)) == 0; }

private:
    int Fd;
};

// The file a save goes to: its folder, open for finding things in it only, and its name there.
struct Target {
    Descriptor Folder;
    std::string Name;
    struct stat Status {};
    bool Exists = false;
};

// Splits "dir/name" at its last slash; a bare name lies in the current folder.
void Split(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a folder, the kernel resolving the path from `at`. With "/." after it, its last part
// is a step on the way, which the kernel follows as it would on the way to a file there.
// O_PATH: a folder that may be searched but not read still takes a save.
int OpenFolder(int at, std::string folder)
{
    folder.append("/.");
    return Retry([&] { return openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
}

// Whether anything stands at the target's name, a link not followed; what it is, in Status.
bool Look(Target& target, const QString& path)
{
    if (fstatat(target.Folder.Get(), target.Name.c_str(), &target.Status, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        FailToSave(path, LastError());
    return false;
}

// Finds the folder and the name of the file a save replaces. A link at the end of the path is
// followed by the kernel, with the protections it gives links in shared folders (another
// user's link in /tmp is refused); the file it reached is then found from the links' text,
// since nothing else names its folder without /proc, and must be the same file.
void FindTarget(const QString& path, Target& target)
{
    const std::string native = QFile::encodeName(path).toStdString();
    if (native.empty())
        FailToSave(path, {ENOENT});
    if (native.back() == '/') {
        // Only a folder is named so, whatever the name is or links to.
        const Descriptor named(Retry([&] { return open(native.c_str(), O_PATH | O_CLOEXEC); }));
        FailToSave(path, named.Get() >= 0 ? SystemError{EISDIR} : LastError());
    }
    std::string folder, name;
    Split(native, folder, name);
    target.Folder.Reset(OpenFolder(AT_FDCWD, folder));
    if (target.Folder.Get() < 0)
        FailToSave(path, LastError());
    target.Name = name;
    if (!Look(target, path))
        return;
    if (!S_ISLNK(target.Status.st_mode)) {
        target.Exists = true;
        if (!S_ISREG(target.Status.st_mode))
            RefuseToSave(path, S_ISDIR(target.Status.st_mode));
        return;
    }

    const Descriptor reached(Retry([&] { return openat(target.Folder.Get(), name.c_str(), O_PATH | O_CLOEXEC); }));
    struct stat file {};
    if (reached.Get() < 0) {
        if (errno != ENOENT)
            FailToSave(path, LastError());
    } else {
        if (fstat(reached.Get(), &file) != 0)
            FailToSave(path, LastError());
        if (!S_ISREG(file.st_mode))
            RefuseToSave(path, S_ISDIR(file.st_mode));
    }
    constexpr int MostLinks = 40;  // as Linux follows
    bool there = true;
    for (int links = 0; there && S_ISLNK(target.Status.st_mode); ++links) {
        if (links == MostLinks)
            FailToSave(path, {ELOOP});
        std::string link(PATH_MAX, '\0');
        const ssize_t length = readlinkat(target.Folder.Get(), target.Name.c_str(), link.data(), link.size());
        if (length < 0)
            FailToSave(path, LastError());
        link.resize(static_cast<std::size_t>(length));
        Split(link, folder, name);
        if (name.empty())
            FailToSave(path, {EISDIR});
        if (link.find('/') != std::string::npos) {
            Descriptor next(OpenFolder(link.front() == '/' ? AT_FDCWD : target.Folder.Get(), folder));
            if (next.Get() < 0)
                FailToSave(path, LastError());
            target.Folder.Reset(next.Release());
        }
        target.Name = name;
        there = Look(target, path);
    }
    // A link to no file yet makes the file it names, as writing through it would.
    const bool same = reached.Get() < 0 ? !there
                                        : there && target.Status.st_dev == file.st_dev && target.Status.st_ino == file.st_ino;
    if (!same)
        FailToSaveMovedPath(path);
    target.Exists = there;
}

// A name for the new file beside the old one: short, so that a name as long as the system
// allows still has room for it, and hidden.
std::string TemporaryName()
{
    static thread_local std::mt19937 random{std::random_device{}()};
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".novenar-";
    for (int i = 0; i < 8; ++i)
        name += Letters[random() % (sizeof Letters - 1)];
    return name;
}

// Thrown where the unnamed new file cannot be had: the save makes a named one instead.
struct NoUnnamedFile {};

// An attribute the old file has and the new one cannot take: a disk without it, or one the user
// may not read or set. The save goes on without it.
bool Unavailable(int error)
{
    return error == EOPNOTSUPP || error == ENODATA || error == EPERM || error == EACCES;
}

// The access ACL as the kernel keeps it in "system.posix_acl_access": a version, then entries of
// a tag, permissions and an id, little-endian, sorted by tag and id.
constexpr const char* AccessAcl = "system.posix_acl_access";

struct AclEntry {
    std::uint16_t Tag;
    std::uint16_t Perm;
    std::uint32_t Id;
};

enum : std::uint16_t { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
constexpr std::uint32_t NoId = 0xFFFFFFFFu;
constexpr std::uint32_t AclVersion = 2;

std::vector<AclEntry> AclOf(const std::string& value, mode_t mode)
{
    std::vector<AclEntry> entries;
    const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(value[at])); };
    for (std::size_t at = 4; at + 8 <= value.size(); at += 8)
        entries.push_back({static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8),
                           static_cast<std::uint16_t>(byte(at + 2) | byte(at + 3) << 8),
                           byte(at + 4) | byte(at + 5) << 8 | byte(at + 6) << 16 | byte(at + 7) << 24});
    if (entries.empty())
        entries = {{UserObj, static_cast<std::uint16_t>(mode >> 6 & 7), NoId},
                   {GroupObj, static_cast<std::uint16_t>(mode >> 3 & 7), NoId},
                   {Other, static_cast<std::uint16_t>(mode & 7), NoId}};
    return entries;
}

std::string AclValue(std::vector<AclEntry> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const AclEntry& a, const AclEntry& b) { return a.Tag != b.Tag ? a.Tag < b.Tag : a.Id < b.Id; });
    std::string value;
    const auto put = [&](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value += static_cast<char>(number >> (8 * i) & 0xFF);
    };
    put(AclVersion, 4);
    for (const AclEntry& entry : entries) {
        put(entry.Tag, 2);
        put(entry.Perm, 2);
        put(entry.Id, 4);
    }
    return value;
}

// Gives `id` (a user or a group, by `tag`) the permissions `perm` in the ACL, and lets the mask
// pass them.
void Grant(std::vector<AclEntry>& entries, std::uint16_t tag, std::uint32_t id, std::uint16_t perm)
{
    const auto named = std::find_if(entries.begin(), entries.end(),
                                    [&](const AclEntry& entry) { return entry.Tag == tag && entry.Id == id; });
    if (named == entries.end())
        entries.push_back({tag, perm, id});
    else
        named->Perm |= perm;
    const auto mask = std::find_if(entries.begin(), entries.end(), [](const AclEntry& entry) { return entry.Tag == Mask; });
    if (mask != entries.end()) {
        // A wider mask must not let the others do more than they could.
        for (AclEntry& entry : entries)
            if (entry.Tag == GroupObj || entry.Tag == User || entry.Tag == Group)
                entry.Perm &= entry.Tag == tag && entry.Id == id ? 7 : mask->Perm;
        mask->Perm |= perm;
        return;
    }
    // A minimal ACL has no mask; with a named entry it needs one, which lets the group keep its own.
    std::uint16_t group = perm;
    for (const AclEntry& entry : entries)
        if (entry.Tag == GroupObj || entry.Tag == User || entry.Tag == Group)
            group |= entry.Perm;
    entries.push_back({Mask, group, NoId});
}

// One save: the new file is made beside the target, filled and flushed, and only then put in
// its place; the folder is flushed after.
class Saving {
public:
    Saving(const QString& path, const char* bytes, std::size_t size, const std::function<void(bool)>& goOn)
        : Path(path), Bytes(bytes), Size(size), GoOn(goOn)
    {
        FindTarget(Path, To);
        // The new file keeps the old one's permissions; a read-only file is refused, as the
        // rename alone would replace it.
        Mode = To.Exists ? To.Status.st_mode & 07777 : 0666;
        if (To.Exists && faccessat(To.Folder.Get(), To.Name.c_str(), W_OK, AT_EACCESS) != 0)
            FailToSave(Path, LastError());
    }

    void Run()
    {
        try {
            if (SaveUnnamed())
                return;
        } catch (const NoUnnamedFile&) {
        }
        Unnamed = false;
        SaveNamed();
    }

private:
    const QString& Path;
    const char* Bytes;
    std::size_t Size;
    const std::function<void(bool)>& GoOn;
    Target To;
    mode_t Mode = 0666;
    Descriptor Flush;  // the folder, open for its flush
    bool FlushOpen = false;
    bool Unnamed = false;
    bool OwnerKept = true;
    bool GroupKept = true;
    std::string OldAcl;  // the old file's access ACL, empty if it has none or it could not be read
    std::vector<std::pair<std::string, std::string>> UserAttributes;

    int Folder() const { return To.Folder.Get(); }

    // A replaced file's new one is the user's alone until it is complete, then takes the mode.
    mode_t CreationMode() const { return To.Exists ? 0600 : Mode; }

    // A failed call fails the save; on the way to an unnamed file, one this disk does not
    // support sends the save to a named one.
    void Check(bool done) const
    {
        if (done)
            return;
        if (Unnamed && errno == EOPNOTSUPP)
            throw NoUnnamedFile();
        FailToSave(Path, LastError());
    }

    // Returns false where the disk has no unnamed files, or no way to name one (no /proc).
    bool SaveUnnamed()
    {
#ifdef O_TMPFILE
        Unnamed = true;
        Descriptor file(Retry([&] { return openat(Folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, CreationMode()); }));
        if (file.Get() < 0) {
            if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
                return false;
            NotMade();
            return true;
        }
        Fill(file.Get());
        // Last word before the new file shows under any name; a new file takes its own at once.
        GoOn(!To.Exists);
        // A new file takes its name in one step; one that replaces a file is named beside it
        // first, as a rename alone can replace.
        if (!To.Exists) {
            if (Link(file.Get(), To.Name) || (errno != ENOENT && IsAt(file.Get(), To.Name))) {
                Finish(file);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        std::string temporary;
        do {
            temporary = TemporaryName();
            if (Link(file.Get(), temporary) || (errno != ENOENT && IsAt(file.Get(), temporary)))
                break;
            if (errno != EEXIST)
                return false;
        } while (true);
        Discard discard{Folder(), temporary};
        GoOn(true);
        if (!Place(temporary, file.Get())) {
            discard.Now();
            OverwriteInPlace();
            return true;
        }
        Finish(file);
        return true;
#else
        return false;
#endif
    }

    void SaveNamed()
    {
        std::string temporary;
        Descriptor file;
        do {
            temporary = TemporaryName();
            file.Reset(Retry([&] {
                return openat(Folder(), temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, CreationMode());
            }));
        } while (file.Get() < 0 && errno == EEXIST);
        if (file.Get() < 0)
            return NotMade();
        Discard discard{Folder(), temporary};
        Fill(file.Get());
        GoOn(true);
        if (!Place(temporary, file.Get())) {
            discard.Now();
            file.Reset(-1);
            return OverwriteInPlace();
        }
        Finish(file);
    }

    // Whatever fails before the rename, the new file goes and the old one stays as it was.
    struct Discard {
        int Folder;
        std::string& Name;
        ~Discard() { Now(); }
        void Now()
        {
            if (!Name.empty())
                unlinkat(Folder, Name.c_str(), 0);
            Name.clear();
        }
    };

    // The new file could not be made: a writable file in a folder that takes no new file is
    // written where it stands; anything else fails the save.
    void NotMade()
    {
        const SystemError error = LastError();
        if (To.Exists && (error.Code == EACCES || error.Code == EPERM))
            return OverwriteInPlace();
        FailToSave(Path, error);
    }

    // Gives the unnamed file `fd` the name `name` in the target's folder; false with errno set
    // when it cannot.
    bool Link(int fd, const std::string& name) const
    {
        std::string self = "/proc/self/fd/";
        self.append(std::to_string(fd));
        return linkat(AT_FDCWD, self.c_str(), Folder(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    // Whether `name` is the open file `fd` itself: a link or a rename that was made though its
    // answer was lost (a network share's dropped reply, a retransmission). errno stays as it was.
    // Not asked where the link could not even be tried: no /proc (ENOENT).
    bool IsAt(int fd, const std::string& name) const
    {
        const int error = errno;
        struct stat mine {}, there {};
        const bool same = fstat(fd, &mine) == 0 &&
                          fstatat(Folder(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                          mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
        errno = error;
        return same;
    }

    void Fill(int fd)
    {
        OpenFlush();
        if (To.Exists) {
            KeepOwnerAndGroup(fd);
            ReadAttributes();
            for (const auto& [name, value] : UserAttributes)
                if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && !Unavailable(errno))
                    Check(false);
        }
        WriteAll(fd);
        if (To.Exists) {
            // After the write, which clears the set-id bits of a file written by anyone but root.
            Check(fchmod(fd, KeptMode()) == 0);
            SetAcl(fd);
        }
        // On the disk before it takes the old file's place, or the save fails and the old file stays.
        Check(fsync(fd) == 0);
    }

    // Only root may give a file away; an ordinary user may give it a group they belong to. What
    // cannot be given stays the user's, as on any file the user makes, rather than not saving.
    void KeepOwnerAndGroup(int fd)
    {
        if (fchown(fd, To.Status.st_uid, To.Status.st_gid) == 0)
            return;
        if (errno != EPERM)
            Check(false);
        OwnerKept = geteuid() == To.Status.st_uid;
        if (fchown(fd, static_cast<uid_t>(-1), To.Status.st_gid) == 0)
            return;
        if (errno != EPERM)
            Check(false);
        GroupKept = false;
    }

    // A set-id bit is kept with the owner or the group it gives, never handed to another.
    mode_t KeptMode() const
    {
        return Mode & ~(OwnerKept ? 0 : S_ISUID) & ~(GroupKept ? 0 : S_ISGID);
    }

    // The old file's access ACL and the user's extended attributes, where the user may read
    // them; others (a security label, root's own) are the system's to give the new file.
    void ReadAttributes()
    {
        const Descriptor old(Retry([&] {
            return openat(Folder(), To.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        }));
        if (old.Get() < 0) {
            if (Unavailable(errno) || errno == EWOULDBLOCK)
                return;
            FailToSave(Path, LastError());
        }
        std::string names(XATTR_LIST_MAX, '\0');
        const ssize_t listed = flistxattr(old.Get(), names.data(), names.size());
        if (listed < 0) {
            if (Unavailable(errno))
                return;
            FailToSave(Path, LastError());
        }
        names.resize(static_cast<std::size_t>(listed));
        std::string value(XATTR_SIZE_MAX, '\0');
        for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
            const std::string name = names.c_str() + at;
            const bool acl = name == AccessAcl;
            if (!acl && name.rfind("user.", 0) != 0)
                continue;
            const ssize_t length = fgetxattr(old.Get(), name.c_str(), value.data(), value.size());
            if (length < 0) {
                if (Unavailable(errno))
                    continue;
                FailToSave(Path, LastError());
            }
            std::string read = value.substr(0, static_cast<std::size_t>(length));
            if (acl)
                OldAcl = std::move(read);
            else
                UserAttributes.emplace_back(name, std::move(read));
        }
    }

    // After the mode, which would narrow the ACL's mask again. An owner or a group that could
    // not be kept gets the permissions it had as a named entry, so that the old owner is not
    // locked out of the file; a folder's default ACL, which the old file did not have, goes.
    void SetAcl(int fd)
    {
        std::string value = OldAcl;
        if (!OwnerKept || !GroupKept) {
            std::vector<AclEntry> entries = AclOf(OldAcl, Mode);
            const auto perm = [&](std::uint16_t tag) {
                for (const AclEntry& entry : entries)
                    if (entry.Tag == tag)
                        return entry.Perm;
                return std::uint16_t{0};
            };
            if (!OwnerKept)
                Grant(entries, User, To.Status.st_uid, perm(UserObj));
            if (!GroupKept)
                Grant(entries, Group, To.Status.st_gid, perm(GroupObj));
            value = AclValue(std::move(entries));
        }
        const bool done = value.empty() ? fremovexattr(fd, AccessAcl) == 0
                                        : fsetxattr(fd, AccessAcl, value.data(), value.size(), 0) == 0;
        if (!done && !Unavailable(errno))
            Check(false);
    }

    void WriteAll(int fd) const
    {
        const char* bytes = Bytes;
        std::size_t size = Size;
        while (size > 0) {
            const ssize_t written = Retry([&] { return write(fd, bytes, size); });
            Check(written >= 0);
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    // The folder's flush needs it open for reading. One that may be written and searched but
    // not read is flushed with its whole disk instead, by way of the new file.
    void OpenFlush()
    {
        if (FlushOpen)
            return;
        Flush.Reset(Retry([&] { return openat(Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
        if (Flush.Get() < 0 && errno != EACCES)
            FailToSave(Path, LastError());
        FlushOpen = true;
    }

    // Puts the new file `fd`, named `temporary`, in the old one's place. False where the folder
    // lets the user write the file but not replace it (a sticky folder, say): the file is then
    // written in place. A rename whose answer was lost but that was made is a rename.
    bool Place(std::string& temporary, int fd) const
    {
        if (renameat(Folder(), temporary.c_str(), Folder(), To.Name.c_str()) == 0) {
            temporary.clear();
            return true;
        }
        if (errno == EPERM || errno == EACCES)
            return false;
        if (IsAt(fd, To.Name)) {
            temporary.clear();
            return true;
        }
        FailToSave(Path, LastError());
    }

    // The new file is in place: from here a failure says so, and that the disk has not
    // confirmed it; only then is the save done.
    void Finish(Descriptor& file) const
    {
        const bool flushed = Flush.Get() >= 0 ? fsync(Flush.Get()) == 0 : syncfs(file.Get()) == 0;
        if (!flushed)
            FailAfterSaving(Path, LastError());
        if (!file.Close())
            FailAfterSaving(Path, LastError());
    }

    // Writes the bytes at `offset`; false with errno set, and `done` how many went.
    static bool WriteAt(int fd, const char* bytes, std::size_t size, off_t offset, std::size_t& done)
    {
        done = 0;
        while (done < size) {
            const ssize_t written = Retry([&] { return pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done)); });
            if (written < 0)
                return false;
            done += static_cast<std::size_t>(written);
        }
        return true;
    }

    // The file is written where it stands, keeping all it has, but the old bytes are given up
    // only once the new ones cannot fail for want of space: the space is reserved, what goes
    // past the old end is written first (and cut off again if it fails), then the old bytes
    // are written over, then the rest is cut. A failure says what the file holds then.
    void OverwriteInPlace()
    {
        Unnamed = false;
        GoOn(true);
        // Neither a link nor a FIFO that took the name since it was looked at is followed or waited on.
        Descriptor file(Retry([&] { return openat(Folder(), To.Name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
        if (file.Get() < 0)
            FailToSave(Path, LastError());
        struct stat now {};
        if (fstat(file.Get(), &now) != 0)
            FailToSave(Path, LastError());
        if (now.st_dev != To.Status.st_dev || now.st_ino != To.Status.st_ino)
            FailToSaveMovedPath(Path);
        const int fd = file.Get();
        const std::size_t old = static_cast<std::size_t>(now.st_size);
        // A reservation or a write by anyone but root clears the set-id bits, even one that
        // fails; the owner may set them again, whatever becomes of the save.
        struct SetIdBits {
            int Fd;
            mode_t Mode;
            bool Set = false;
            bool Again()
            {
                Set = true;
                return !(Mode & (S_ISUID | S_ISGID)) || fchmod(Fd, Mode) == 0 || errno == EPERM;
            }
            ~SetIdBits()
            {
                if (!Set)
                    Again();
            }
        } setId{fd, Mode};
        // A disk without reservations still has the old end's write to fail first.
        if (Retry([&] { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(Size)); }) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS)
            FailToSave(Path, LastError());
        // What was written past the old end is cut off again, so that the old bytes stand alone.
        std::size_t grown = 0;
        const auto giveBackTheEnd = [&](SystemError error) {
            if (grown > 0 && Retry([&] { return ftruncate(fd, static_cast<off_t>(old)); }) != 0)
                FailInPlace(Path, error, InPlaceLeft::OldAndPartOfNew);
            FailToSave(Path, error);
        };
        if (Size > old && !WriteAt(fd, Bytes + old, Size - old, static_cast<off_t>(old), grown))
            giveBackTheEnd(LastError());
        std::size_t done = 0;
        if (!WriteAt(fd, Bytes, std::min(Size, old), 0, done)) {
            const SystemError error = LastError();
            if (done == 0)
                giveBackTheEnd(error);
            FailInPlace(Path, error, InPlaceLeft::PartOfNewAndOld);
        }
        if (old > Size && Retry([&] { return ftruncate(fd, static_cast<off_t>(Size)); }) != 0)
            FailInPlace(Path, LastError(), InPlaceLeft::NewAndRestOfOld);
        if (!setId.Again())
            FailAfterSaving(Path, LastError());
        if (fsync(fd) != 0 || !file.Close())
            FailAfterSaving(Path, LastError());
    }
};

}  // namespace

InputFile::InputFile(const QString& path) : Path(path)
{
    // Non-blocking, so that a FIFO with no writer does not hold the open up; the type is
    // checked on what was opened.
    const QByteArray native = QFile::encodeName(path);
    const int fd = Retry([&] { return open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
        const SystemError error = LastError();
        // A socket, or a device with no driver, cannot be opened at all; it is no file either way.
        struct stat status {};
        if (error.Code == ENXIO && stat(native.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            RefuseToOpen(path, false);
        FailToOpen(path, error);
    }
    Handle = fd;
    struct stat status {};
    if (fstat(fd, &status) != 0)
        FailToOpen(path, LastError());
    if (!S_ISREG(status.st_mode))
        RefuseToOpen(path, S_ISDIR(status.st_mode));
    Bytes = status.st_size;
}

InputFile::~InputFile()
{
    if (Handle >= 0)
        close(static_cast<int>(Handle));
}

void InputFile::Close()
{
    if (close(static_cast<int>(std::exchange(Handle, -1))) != 0)
        FailToRead(Path, LastError());
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity)
{
    const ssize_t n = Retry([&] { return read(static_cast<int>(Handle), buffer, capacity); });
    if (n < 0)
        FailToRead(Path, LastError());
    return static_cast<std::size_t>(n);
}

void SaveAllOrNothing(const QString& path, const char* bytes, std::size_t size, const std::function<void(bool)>& goOn)
{
    Saving(path, bytes, size, goOn).Run();
}

void NameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

}  // namespace novenar::files
