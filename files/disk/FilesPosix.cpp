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
    // Closes now and says whether the system took everything; a close can report a write error.
    bool Close() { return close(std::exchange(Fd, -1)) == 0; }

private:
    int Fd;
};

// The file a save goes to: its folder, open, and its name in it.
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

// Follows links at the end of the path itself, so that a save replaces the file a link points
// to and not the link, and a chain of links that never ends is refused as opening it would be.
void FindTarget(const QString& path, Target& target)
{
    std::string folder, name;
    Split(QFile::encodeName(path).toStdString(), folder, name);
    constexpr int MostLinks = 40;  // as Linux follows
    for (int links = 0;; ++links) {
        target.Folder.Reset(Retry([&] { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
        if (target.Folder.Get() < 0)
            FailToSave(path, LastError());
        target.Name = name;
        if (fstatat(target.Folder.Get(), name.c_str(), &target.Status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return;
            FailToSave(path, LastError());
        }
        if (!S_ISLNK(target.Status.st_mode)) {
            target.Exists = true;
            if (!S_ISREG(target.Status.st_mode))
                RefuseToSave(path, S_ISDIR(target.Status.st_mode));
            return;
        }
        if (links == MostLinks)
            FailToSave(path, {ELOOP});
        std::string link(PATH_MAX, '\0');
        const ssize_t length = readlinkat(target.Folder.Get(), name.c_str(), link.data(), link.size());
        if (length < 0)
            FailToSave(path, LastError());
        link.resize(static_cast<std::size_t>(length));
        Split(link.front() == '/' ? link : folder + '/' + link, folder, name);
    }
}

void WriteAll(int fd, const char* bytes, std::size_t size, const QString& path)
{
    while (size > 0) {
        const ssize_t written = Retry([&] { return write(fd, bytes, size); });
        if (written < 0)
            FailToSave(path, LastError());
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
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

// The new file beside the target, unnamed where the system allows it, so that nothing is
// left behind if the program dies before it is in place. Empty name for an unnamed one;
// -1 with errno set when none can be made.
int MakeTemporary(const Target& target, mode_t mode, std::string& name)
{
    name.clear();
#ifdef O_TMPFILE
    const int unnamed = Retry([&] { return openat(target.Folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); });
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return unnamed;
#endif
    for (;;) {
        name = TemporaryName();
        const int fd = Retry([&] {
            return openat(target.Folder.Get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        });
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}

// Gives the unnamed file `fd` the name `name` in the target's folder; false with errno set
// when it cannot.
bool Link(int fd, const Target& target, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), target.Folder.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives an unnamed file a hidden name beside the target; true when it has one.
bool Name(int fd, const Target& target, std::string& name)
{
    for (;;) {
        name = TemporaryName();
        if (Link(fd, target, name))
            return true;
        if (errno != EEXIST)
            return false;
    }
}

// A writable file in a folder that takes no new file: written where it stands.
void OverwriteInPlace(const Target& target, const char* bytes, std::size_t size, const QString& path,
                      const std::function<void()>& goOn)
{
    goOn();
    Descriptor file(Retry([&] { return openat(target.Folder.Get(), target.Name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC); }));
    if (file.Get() < 0)
        FailToSave(path, LastError());
    WriteAll(file.Get(), bytes, size, path);
    if (fsync(file.Get()) != 0 || !file.Close())
        FailToSave(path, LastError());
}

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
    Target target;
    FindTarget(path, target);
    // The new file keeps the old one's permissions; a read-only file is refused, as the
    // rename alone would replace it.
    const mode_t mode = target.Exists ? target.Status.st_mode & 07777 : 0666;
    if (target.Exists && faccessat(target.Folder.Get(), target.Name.c_str(), W_OK, AT_EACCESS) != 0)
        FailToSave(path, LastError());

    std::string temporary;
    Descriptor file(MakeTemporary(target, mode, temporary));
    if (file.Get() < 0) {
        if (target.Exists && (errno == EACCES || errno == EPERM))
            return OverwriteInPlace(target, bytes, size, path, goOn);
        FailToSave(path, LastError());
    }
    const int folder = target.Folder.Get();
    // Whatever fails from here on, the new file goes and the old one stays as it was.
    struct Discard {
        int Folder;
        std::string& Name;
        ~Discard()
        {
            if (!Name.empty())
                unlinkat(Folder, Name.c_str(), 0);
        }
    } discard{folder, temporary};

    if (target.Exists)
        fchmod(file.Get(), mode);  // the creation mode went through the umask
    WriteAll(file.Get(), bytes, size, path);
    // On the disk before it takes the old file's place, or the save fails and the old file stays.
    if (fsync(file.Get()) != 0)
        FailToSave(path, LastError());
    // Last word before the new file shows under any name.
    goOn();
    // An unnamed new file takes its name in one step; one that replaces a file is named
    // beside it first, as a rename alone can replace.
    const bool placed = temporary.empty() && !target.Exists && Link(file.Get(), target, target.Name);
    if (!placed) {
        if (temporary.empty() && !Name(file.Get(), target, temporary))
            FailToSave(path, LastError());
        goOn();
        if (renameat(folder, temporary.c_str(), folder, target.Name.c_str()) != 0)
            FailToSave(path, LastError());
        temporary.clear();
    }
    // The bytes were flushed before the rename; what the close could still report is moot.
    file.Close();
    // The new name on the disk too. The file is in place whatever this says: a failure here
    // leaves it whole, only perhaps under its old contents after a power cut.
    fsync(folder);
}

void NameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

}  // namespace novenar::files
