// The disk on Unix: the calls Qt does not make the way puzzle files need them.
#include "Files.h"

#include "Failures.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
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

// One save: the new file is made beside the target, filled and flushed, and only then put in
// its place; the folder is flushed after.
class Saving {
public:
    Saving(const QString& path, const char* bytes, std::size_t size, const std::function<void()>& goOn)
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
    const std::function<void()>& GoOn;
    Target To;
    mode_t Mode = 0666;
    Descriptor Flush;  // the folder, open for its flush
    bool FlushOpen = false;
    bool Unnamed = false;

    int Folder() const { return To.Folder.Get(); }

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
        Descriptor file(Retry([&] { return openat(Folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, Mode); }));
        if (file.Get() < 0) {
            if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
                return false;
            NotMade();
            return true;
        }
        Fill(file.Get());
        // Last word before the new file shows under any name.
        GoOn();
        // A new file takes its name in one step; one that replaces a file is named beside it
        // first, as a rename alone can replace.
        if (!To.Exists) {
            if (Link(file.Get(), To.Name)) {
                Finish(file);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        std::string temporary;
        do {
            temporary = TemporaryName();
            if (Link(file.Get(), temporary))
                break;
            if (errno != EEXIST)
                return false;
        } while (true);
        const Discard discard{Folder(), temporary};
        GoOn();
        Place(temporary);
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
                return openat(Folder(), temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, Mode);
            }));
        } while (file.Get() < 0 && errno == EEXIST);
        if (file.Get() < 0)
            return NotMade();
        const Discard discard{Folder(), temporary};
        Fill(file.Get());
        GoOn();
        Place(temporary);
        Finish(file);
    }

    // Whatever fails before the rename, the new file goes and the old one stays as it was.
    struct Discard {
        int Folder;
        std::string& Name;
        ~Discard()
        {
            if (!Name.empty())
                unlinkat(Folder, Name.c_str(), 0);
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

    void Fill(int fd)
    {
        OpenFlush();
        if (To.Exists) {
            // The owner and group stay where the user may set them. Only root may give a file
            // away or a group the user is not in (EPERM); the file is then the user's, as a
            // file the user makes, rather than not saved at all.
            if (fchown(fd, To.Status.st_uid, To.Status.st_gid) != 0 && errno != EPERM)
                Check(false);
            // After the owner, whose change clears the set-id bits; the creation mode went
            // through the umask.
            Check(fchmod(fd, Mode) == 0);
        }
        WriteAll(fd);
        // On the disk before it takes the old file's place, or the save fails and the old file stays.
        Check(fsync(fd) == 0);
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

    void Place(std::string& temporary) const
    {
        if (renameat(Folder(), temporary.c_str(), Folder(), To.Name.c_str()) != 0)
            FailToSave(Path, LastError());
        temporary.clear();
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

    // Not all or nothing: the file is emptied, then written.
    void OverwriteInPlace()
    {
        Unnamed = false;
        GoOn();
        // Neither a link nor a FIFO that took the name since it was looked at is followed or waited on.
        Descriptor file(Retry([&] { return openat(Folder(), To.Name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
        if (file.Get() < 0)
            FailToSave(Path, LastError());
        struct stat now {};
        if (fstat(file.Get(), &now) != 0)
            FailToSave(Path, LastError());
        if (now.st_dev != To.Status.st_dev || now.st_ino != To.Status.st_ino)
            FailToSaveMovedPath(Path);
        if (Retry([&] { return ftruncate(file.Get(), 0); }) != 0)
            FailToSave(Path, LastError());
        WriteAll(file.Get());
        if (fsync(file.Get()) != 0 || !file.Close())
            FailToSave(Path, LastError());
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

void SaveAllOrNothing(const QString& path, const char* bytes, std::size_t size, const std::function<void()>& goOn)
{
    Saving(path, bytes, size, goOn).Run();
}

void NameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

}  // namespace novenar::files
