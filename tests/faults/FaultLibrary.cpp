// A fault-injection library for the disk tests, loaded with LD_PRELOAD (Linux). It counts the
// calls to the file functions on paths inside one folder, and on descriptors opened there, and
// at the k-th one fails it with a chosen errno, blocks it until released, kills the process
// before or after it, or swaps a file for a FIFO before it. Armed from the environment when
// loaded, or by a test in the same process through the functions in FaultLibrary.h:
//   NOVENAR_FAULT_DIR     the folder (absolute) whose calls count
//   NOVENAR_FAULT_THREAD  count only the calls of threads of this name
//   NOVENAR_FAULT_ONLY    count only calls of these functions (comma-separated)
//   NOVENAR_FAULT_AT      k, from 1; 0 only counts
//   NOVENAR_FAULT_DO      fail:EIO, fail:ENOSPC, ..., block, kill, kill-after, fifo:<path>
// At exit it writes "novenar-fault: calls=N fired=F" to standard error.

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Action { Count, Fail, Block, Kill, KillAfter, Fifo };

struct Config {
    std::string Folder;
    std::string Thread;
    std::string Only;  // ",name,name," or empty for every function
    long At = 0;
    Action Do = Action::Count;
    int Errno = 0;
    std::string Fifo;
};

// Never destroyed: a call may still be blocked on them when the process exits.
std::mutex& Lock = *new std::mutex;
std::condition_variable& Released = *new std::condition_variable;
Config Armed;
long Calls = 0;
bool Fired = false;
std::string FiredIn;  // the function the armed call was made through
bool Blocked = false;
bool Release = false;
std::map<int, std::string> Opened;  // descriptors opened inside the folder, and their paths
thread_local bool Inside = false;   // the library's own calls count for nothing

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Say(const std::string& text)
{
    static const auto write = Real<ssize_t (*)(int, const void*, size_t)>("write");
    const std::string line = "novenar-fault: " + text + "\n";
    write(2, line.data(), line.size());
}

int ErrnoNamed(const char* name)
{
    static const struct {
        const char* Name;
        int Value;
    } known[] = {{"EIO", EIO}, {"EACCES", EACCES}, {"ENOENT", ENOENT}, {"ENOSPC", ENOSPC},
                 {"EDQUOT", EDQUOT}, {"EROFS", EROFS}, {"EFBIG", EFBIG}, {"EPERM", EPERM}};
    for (const auto& e : known)
        if (std::strcmp(e.Name, name) == 0)
            return e.Value;
    return EIO;
}

void Configure(const char* folder, const char* thread, const char* only, long at, const char* action)
{
    const std::lock_guard guard(Lock);
    Armed = {};
    Armed.Folder = folder ? folder : "";
    while (Armed.Folder.size() > 1 && Armed.Folder.back() == '/')
        Armed.Folder.pop_back();
    Armed.Thread = thread ? thread : "";
    Armed.Only = only && *only ? "," + std::string(only) + "," : "";
    Armed.At = at;
    const std::string what = action ? action : "";
    if (what.rfind("fail:", 0) == 0) {
        Armed.Do = Action::Fail;
        Armed.Errno = ErrnoNamed(what.c_str() + 5);
    } else if (what == "block") {
        Armed.Do = Action::Block;
    } else if (what == "kill") {
        Armed.Do = Action::Kill;
    } else if (what == "kill-after") {
        Armed.Do = Action::KillAfter;
    } else if (what.rfind("fifo:", 0) == 0) {
        Armed.Do = Action::Fifo;
        Armed.Fifo = what.substr(5);
    }
    Opened.clear();
    Calls = 0;
    Fired = false;
    FiredIn.clear();
    Blocked = false;
    Release = false;
}

bool InFolder(const std::string& path)
{
    const std::string& folder = Armed.Folder;
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// The absolute path a call names, relative to `dirfd` where it is not absolute.
std::string Resolve(int dirfd, const char* path)
{
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    if (dirfd == AT_FDCWD) {
        char cwd[4096];
        return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : std::string(path);
    }
    const auto found = Opened.find(dirfd);
    return found == Opened.end() ? std::string() : found->second + "/" + path;
}

bool ThreadCounts()
{
    if (Armed.Thread.empty())
        return true;
    char name[17] = {};
    prctl(PR_GET_NAME, name);
    return Armed.Thread == name;
}

// What to do about one call: nothing, or the action armed for it.
struct Verdict {
    bool Counts = false;
    bool Act = false;
};

Verdict Judge(const char* function, bool inFolder)
{
    Verdict verdict;
    if (Inside || !inFolder || !ThreadCounts())
        return verdict;
    if (!Armed.Only.empty() && Armed.Only.find("," + std::string(function) + ",") == std::string::npos)
        return verdict;
    verdict.Counts = true;
    ++Calls;
    verdict.Act = Armed.At > 0 && Calls == Armed.At && Armed.Do != Action::Count;
    if (verdict.Act) {
        Fired = true;
        FiredIn = function;
    }
    return verdict;
}

// Runs one call under the armed fault: `real` is the call itself, returning -1 with errno set
// on failure. `inFolder` says whether it touches the folder.
template <typename Result, typename Call>
Result Intercept(const char* function, bool inFolder, Call real)
{
    Verdict verdict;
    Action action = Action::Count;
    int error = 0;
    std::string fifo;
    {
        const std::lock_guard guard(Lock);
        verdict = Judge(function, inFolder);
        action = Armed.Do;
        error = Armed.Errno;
        fifo = Armed.Fifo;
    }
    if (!verdict.Act)
        return real();
    switch (action) {
    case Action::Count:
        break;
    case Action::Fail:
        if (std::strcmp(function, "close") == 0)
            real();  // a failed close still releases the descriptor
        errno = error;
        return static_cast<Result>(-1);
    case Action::Block: {
        Say(std::string("blocked in ") + function);
        std::unique_lock guard(Lock);
        Blocked = true;
        Released.wait(guard, [] { return Release; });
        Blocked = false;
        break;
    }
    case Action::Kill:
        Say(std::string("killed before ") + function);
        raise(SIGKILL);
        break;
    case Action::KillAfter: {
        const Result result = real();
        Say(std::string("killed after ") + function);
        raise(SIGKILL);
        return result;
    }
    case Action::Fifo: {
        Inside = true;
        unlink(fifo.c_str());
        mkfifo(fifo.c_str(), 0644);
        Inside = false;
        Say(std::string("swapped for a FIFO before ") + function);
        break;
    }
    }
    return real();
}

bool FdInFolder(int fd)
{
    const std::lock_guard guard(Lock);
    return !Armed.Folder.empty() && Opened.count(fd) != 0;
}

bool PathInFolder(int dirfd, const char* path)
{
    const std::lock_guard guard(Lock);
    return InFolder(Resolve(dirfd, path));
}

void Remember(int fd, int dirfd, const char* path)
{
    if (fd < 0 || Inside)
        return;
    const std::lock_guard guard(Lock);
    if (Armed.Folder.empty())
        return;
    const std::string resolved = Resolve(dirfd, path);
    if (InFolder(resolved))
        Opened[fd] = resolved;
    else
        Opened.erase(fd);
}

int OpenAt(const char* function, int dirfd, const char* path, int flags, mode_t mode)
{
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    const int fd = Intercept<int>(function, PathInFolder(dirfd, path), [&] { return real(dirfd, path, flags, mode); });
    Remember(fd, dirfd, path);
    return fd;
}

mode_t ModeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// Armed from the environment once the globals above exist, and reporting at exit before they go.
struct Lifetime {
    Lifetime()
    {
        const char* at = std::getenv("NOVENAR_FAULT_AT");
        Configure(std::getenv("NOVENAR_FAULT_DIR"), std::getenv("NOVENAR_FAULT_THREAD"),
                  std::getenv("NOVENAR_FAULT_ONLY"), at ? std::atol(at) : 0, std::getenv("NOVENAR_FAULT_DO"));
    }
    ~Lifetime()
    {
        if (!Armed.Folder.empty())
            Say("calls=" + std::to_string(Calls) + " fired=" + (Fired ? "1" : "0"));
    }
} TheLifetime;

}  // namespace

extern "C" {

void novenar_fault_arm(const char* folder, const char* thread, const char* only, long at, const char* action)
{
    Configure(folder, thread, only, at, action);
}

long novenar_fault_calls()
{
    const std::lock_guard guard(Lock);
    return Calls;
}

int novenar_fault_fired()
{
    const std::lock_guard guard(Lock);
    return Fired;
}

// The function the armed call was made through, empty before it came; valid until the next arming.
const char* novenar_fault_fired_in()
{
    const std::lock_guard guard(Lock);
    return FiredIn.c_str();
}

int novenar_fault_blocked()
{
    const std::lock_guard guard(Lock);
    return Blocked;
}

void novenar_fault_release()
{
    const std::lock_guard guard(Lock);
    Release = true;
    Released.notify_all();
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAt("open", AT_FDCWD, path, flags, mode);
}

// The large-file names are the same calls on a 64-bit system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAt("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) __attribute__((alias("openat")));

int close(int fd)
{
    static const auto real = Real<int (*)(int)>("close");
    const int result = Intercept<int>("close", FdInFolder(fd), [&] { return real(fd); });
    const std::lock_guard guard(Lock);
    if (!Armed.Folder.empty())
        Opened.erase(fd);
    return result;
}

ssize_t read(int fd, void* buffer, size_t size)
{
    static const auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
    return Intercept<ssize_t>("read", FdInFolder(fd), [&] { return real(fd, buffer, size); });
}

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t)
{
    return read(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    return Intercept<ssize_t>("write", FdInFolder(fd), [&] { return real(fd, buffer, size); });
}

int fsync(int fd)
{
    static const auto real = Real<int (*)(int)>("fsync");
    return Intercept<int>("fsync", FdInFolder(fd), [&] { return real(fd); });
}

int fdatasync(int fd)
{
    static const auto real = Real<int (*)(int)>("fdatasync");
    return Intercept<int>("fdatasync", FdInFolder(fd), [&] { return real(fd); });
}

int fstat(int fd, struct stat* status)
{
    static const auto real = Real<int (*)(int, struct stat*)>("fstat");
    return Intercept<int>("fstat", FdInFolder(fd), [&] { return real(fd, status); });
}

int fstat64(int fd, struct stat64* status)
{
    static const auto real = Real<int (*)(int, struct stat64*)>("fstat64");
    return Intercept<int>("fstat", FdInFolder(fd), [&] { return real(fd, status); });
}

int fstatat(int dirfd, const char* path, struct stat* status, int flags)
{
    static const auto real = Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return Intercept<int>("fstatat", PathInFolder(dirfd, path), [&] { return real(dirfd, path, status, flags); });
}

int fstatat64(int dirfd, const char* path, struct stat64* status, int flags)
{
    static const auto real = Real<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return Intercept<int>("fstatat", PathInFolder(dirfd, path), [&] { return real(dirfd, path, status, flags); });
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* status)
{
    static const auto real = Real<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    const bool inFolder = path && *path ? PathInFolder(dirfd, path) : FdInFolder(dirfd);
    return Intercept<int>("statx", inFolder, [&] { return real(dirfd, path, flags, mask, status); });
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return Intercept<int>("linkat", PathInFolder(newdirfd, newpath),
                          [&] { return real(olddirfd, oldpath, newdirfd, newpath, flags); });
}

int rename(const char* oldpath, const char* newpath)
{
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return Intercept<int>("rename", PathInFolder(AT_FDCWD, newpath), [&] { return real(oldpath, newpath); });
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    return Intercept<int>("renameat", PathInFolder(newdirfd, newpath),
                          [&] { return real(olddirfd, oldpath, newdirfd, newpath); });
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return Intercept<int>("renameat2", PathInFolder(newdirfd, newpath),
                          [&] { return real(olddirfd, oldpath, newdirfd, newpath, flags); });
}

int unlink(const char* path)
{
    static const auto real = Real<int (*)(const char*)>("unlink");
    return Intercept<int>("unlink", PathInFolder(AT_FDCWD, path), [&] { return real(path); });
}

int unlinkat(int dirfd, const char* path, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    return Intercept<int>("unlinkat", PathInFolder(dirfd, path), [&] { return real(dirfd, path, flags); });
}

}  // extern "C"
