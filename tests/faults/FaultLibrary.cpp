// A fault-injection library for the disk tests, loaded with LD_PRELOAD (Linux). It counts the
// calls to the file functions on paths inside one folder, and on descriptors opened there, and
// at the k-th one fails it with a chosen errno (before it is made, or after it is made, as a
// share whose answer is lost), blocks it until released, holds it for a time, kills the
// process before or after it, or swaps a file for a FIFO, a link or another file before it. Armed from the environment when
// loaded, or by a test in the same process through the functions in FaultLibrary.h:
//   NOVENAR_FAULT_DIR     the folder (absolute) whose calls count
//   NOVENAR_FAULT_THREAD  count only the calls of threads of this name
//   NOVENAR_FAULT_ONLY    count only calls of these functions (comma-separated)
//   NOVENAR_FAULT_AT      k, from 1; 0 only counts
//   NOVENAR_FAULT_DO      fail:EIO, fail:ENOSPC, ..., fail-after:EIO (made, then failed), block,
//                         hold:<ms>, kill, kill-after, fifo:<path>,
//                         relink:<path>:<text> (the path made a link holding the text),
//                         replace:<path> (the file there replaced by another, "swapped in")
//   NOVENAR_FAULT_ALWAYS  calls that always fail, uncounted, as on a disk that lacks something:
//                         "O_TMPFILE:EOPNOTSUPP,linkat:ENOENT", each a function or the kind of
//                         an open (O_PATH, O_TMPFILE, O_DIRECTORY, O_CREAT)
//   NOVENAR_FAULT_TRACE   when set, each counted call is written as "call N: <call>"
// A call is named by its function, what it acts on (a name in the folder, "." for the folder)
// and the kind of open its descriptor came from: "fsync . O_DIRECTORY", "renameat p.txt".
// The fault says which call it met: "failed fsync . O_TMPFILE", "killed before renameat p.txt",
// "failed after making renameat p.txt", "held fsync . O_TMPFILE".
// At exit it writes "novenar-fault: calls=N fired=F" to standard error.

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

enum class Action { Count, Fail, FailAfter, Block, Hold, Kill, KillAfter, Fifo, Relink, Replace };

// A call that always fails: a function, or the kind of an open.
struct Lack {
    std::string Name;
    int Errno = 0;
};

struct Config {
    std::string Folder;
    std::string Thread;
    std::string Only;  // ",name,name," or empty for every function
    long At = 0;
    Action Do = Action::Count;
    int Errno = 0;
    long HoldMs = 0;
    std::string Fifo;  // the path swapped for a FIFO, or for a link
    std::string LinkText;
    std::vector<Lack> Always;
    bool Trace = false;
};

// A descriptor opened inside the folder: its path and the kind of open that made it.
struct OpenedFile {
    std::string Path;
    std::string Kind;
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
std::map<int, OpenedFile> Opened;  // descriptors opened inside the folder
thread_local bool Inside = false;   // the library's own calls count for nothing

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Appends, never std::string's operator+, whose inlined copies GCC 12 misreads at -O3
// (-Werror=restrict).
std::string Joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts)
        text.append(part);
    return text;
}

void Say(const std::string& text)
{
    static const auto write = Real<ssize_t (*)(int, const void*, size_t)>("write");
    const std::string line = Joined({"novenar-fault: ", text, "\n"});
    write(2, line.data(), line.size());
}

int ErrnoNamed(const std::string& name)
{
    static const struct {
        const char* Name;
        int Value;
    } known[] = {{"EIO", EIO},           {"EACCES", EACCES},       {"ENOENT", ENOENT},   {"ENOSPC", ENOSPC},
                 {"EDQUOT", EDQUOT},     {"EROFS", EROFS},         {"EFBIG", EFBIG},     {"EPERM", EPERM},
                 {"EOPNOTSUPP", EOPNOTSUPP}, {"ECONNABORTED", ECONNABORTED}, {"ENOTCONN", ENOTCONN},
                 {"ESTALE", ESTALE},     {"ETIMEDOUT", ETIMEDOUT}, {"EHOSTDOWN", EHOSTDOWN},
                 {"EEXIST", EEXIST},     {"ENODATA", ENODATA},     {"ENOSYS", ENOSYS}};
    for (const auto& e : known)
        if (name == e.Name)
            return e.Value;
    // A test that names an error the library does not know must not pass with another one.
    Say(Joined({"unknown error ", name}));
    std::abort();
}

// "O_TMPFILE:EOPNOTSUPP,linkat:ENOENT"
std::vector<Lack> LacksNamed(const std::string& list)
{
    std::vector<Lack> lacks;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(start, end - start);
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos)
            lacks.push_back({item, ErrnoNamed("")});
        else
            lacks.push_back({item.substr(0, colon), ErrnoNamed(item.substr(colon + 1))});
        start = end + 1;
    }
    return lacks;
}

void Configure(const char* folder, const char* thread, const char* only, long at, const char* action,
               const char* always = nullptr, bool trace = false)
{
    const std::lock_guard guard(Lock);
    Armed = {};
    Armed.Folder = folder ? folder : "";
    while (Armed.Folder.size() > 1 && Armed.Folder.back() == '/')
        Armed.Folder.pop_back();
    Armed.Thread = thread ? thread : "";
    Armed.Only = only && *only ? Joined({",", only, ","}) : "";
    Armed.Always = LacksNamed(always ? always : "");
    Armed.Trace = trace;
    Armed.At = at;
    const std::string what = action ? action : "";
    if (what.rfind("fail:", 0) == 0) {
        Armed.Do = Action::Fail;
        Armed.Errno = ErrnoNamed(what.c_str() + 5);
    } else if (what.rfind("fail-after:", 0) == 0) {
        Armed.Do = Action::FailAfter;
        Armed.Errno = ErrnoNamed(what.c_str() + 11);
    } else if (what == "block") {
        Armed.Do = Action::Block;
    } else if (what.rfind("hold:", 0) == 0) {
        Armed.Do = Action::Hold;
        Armed.HoldMs = std::atol(what.c_str() + 5);
    } else if (what == "kill") {
        Armed.Do = Action::Kill;
    } else if (what == "kill-after") {
        Armed.Do = Action::KillAfter;
    } else if (what.rfind("fifo:", 0) == 0) {
        Armed.Do = Action::Fifo;
        Armed.Fifo = what.substr(5);
    } else if (what.rfind("replace:", 0) == 0) {
        Armed.Do = Action::Replace;
        Armed.Fifo = what.substr(8);
    } else if (what.rfind("relink:", 0) == 0) {
        const std::size_t colon = what.rfind(':');
        Armed.Do = Action::Relink;
        Armed.Fifo = what.substr(7, colon - 7);
        Armed.LinkText = what.substr(colon + 1);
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

// "x/." is "x".
std::string WithoutDots(std::string path)
{
    while (path.size() > 2 && path.compare(path.size() - 2, 2, "/.") == 0)
        path.resize(path.size() - 2);
    return path;
}

// The absolute path a call names, relative to `dirfd` where it is not absolute.
std::string Resolve(int dirfd, const char* path)
{
    if (!path)
        return {};
    if (path[0] == '/')
        return WithoutDots(path);
    if (dirfd == AT_FDCWD) {
        char cwd[4096];
        return WithoutDots(getcwd(cwd, sizeof cwd) ? Joined({cwd, "/", path}) : std::string(path));
    }
    const auto found = Opened.find(dirfd);
    return found == Opened.end() ? std::string() : WithoutDots(Joined({found->second.Path, "/", path}));
}

// A path inside the folder as the calls' names show it: "p.txt", or "." for the folder itself.
std::string Relative(const std::string& path)
{
    return path.size() <= Armed.Folder.size() ? std::string(".") : path.substr(Armed.Folder.size() + 1);
}

// What a call acts on, and whether it counts at all.
struct Subject {
    bool InFolder = false;
    std::string What;  // "p.txt", ". O_TMPFILE"
    std::string Kind;  // of an open: O_PATH, O_TMPFILE, O_DIRECTORY, O_CREAT or nothing
};

std::string KindOf(int flags)
{
    if (flags & O_PATH)
        return "O_PATH";
    if ((flags & O_TMPFILE) == O_TMPFILE)
        return "O_TMPFILE";
    if (flags & O_DIRECTORY)
        return "O_DIRECTORY";
    if (flags & O_CREAT)
        return "O_CREAT";
    return {};
}

Subject OfPath(int dirfd, const char* path, const std::string& kind = {})
{
    const std::lock_guard guard(Lock);
    const std::string resolved = Resolve(dirfd, path);
    if (!InFolder(resolved))
        return {};
    return {true, kind.empty() ? Relative(resolved) : Joined({Relative(resolved), " ", kind}), kind};
}

Subject OfFd(int fd)
{
    const std::lock_guard guard(Lock);
    const auto found = Opened.find(fd);
    if (Armed.Folder.empty() || found == Opened.end())
        return {};
    const OpenedFile& file = found->second;
    return {true, file.Kind.empty() ? Relative(file.Path) : Joined({Relative(file.Path), " ", file.Kind}), file.Kind};
}

bool ThreadCounts()
{
    if (Armed.Thread.empty())
        return true;
    char name[17] = {};
    prctl(PR_GET_NAME, name);
    return Armed.Thread == name;
}

// What to do about one call: nothing, the action armed for it, or fail it as the disk lacks it.
struct Verdict {
    bool Counts = false;
    bool Act = false;
    int Lacking = 0;  // the errno of a call that always fails
    long Number = 0;
};

Verdict Judge(const char* function, const Subject& subject)
{
    Verdict verdict;
    if (Inside || !subject.InFolder || !ThreadCounts())
        return verdict;
    for (const Lack& lack : Armed.Always)
        if (lack.Name == function || (!subject.Kind.empty() && lack.Name == subject.Kind && std::strstr(function, "open")))
            verdict.Lacking = lack.Errno;
    if (verdict.Lacking)
        return verdict;
    if (!Armed.Only.empty() && Armed.Only.find(Joined({",", function, ","})) == std::string::npos)
        return verdict;
    verdict.Counts = true;
    verdict.Number = ++Calls;
    verdict.Act = Armed.At > 0 && Calls == Armed.At && Armed.Do != Action::Count;
    if (verdict.Act) {
        Fired = true;
        FiredIn = function;
    }
    return verdict;
}

// Runs one call under the armed fault: `real` is the call itself, returning -1 with errno set
// on failure. `subject` says what it acts on, and whether that is in the folder.
template <typename Result, typename Call>
Result Intercept(const char* function, const Subject& subject, Call real)
{
    Verdict verdict;
    Action action = Action::Count;
    int error = 0;
    long holdMs = 0;
    std::string fifo;
    std::string linkText;
    bool trace = false;
    {
        const std::lock_guard guard(Lock);
        verdict = Judge(function, subject);
        action = Armed.Do;
        error = Armed.Errno;
        holdMs = Armed.HoldMs;
        fifo = Armed.Fifo;
        linkText = Armed.LinkText;
        trace = Armed.Trace;
    }
    const bool isClose = std::strcmp(function, "close") == 0;
    if (verdict.Lacking) {
        if (isClose)
            real();
        errno = verdict.Lacking;
        return static_cast<Result>(-1);
    }
    const std::string call = Joined({function, " ", subject.What});
    if (verdict.Counts && trace)
        Say(Joined({"call ", std::to_string(verdict.Number), ": ", call}));
    if (!verdict.Act)
        return real();
    switch (action) {
    case Action::Count:
        break;
    case Action::Fail:
        if (isClose)
            real();  // a failed close still releases the descriptor
        Say(Joined({"failed ", call}));
        errno = error;
        return static_cast<Result>(-1);
    case Action::FailAfter: {
        const Result result = real();
        Say(Joined({"failed after making ", call}));
        if (result < 0)
            return result;
        errno = error;
        return static_cast<Result>(-1);
    }
    case Action::Hold: {
        Say(Joined({"held ", call}));
        std::unique_lock guard(Lock);
        Blocked = true;
        Released.wait_for(guard, std::chrono::milliseconds(holdMs), [] { return Release; });
        Blocked = false;
        break;
    }
    case Action::Block: {
        Say(Joined({"blocked in ", call}));
        std::unique_lock guard(Lock);
        Blocked = true;
        Released.wait(guard, [] { return Release; });
        Blocked = false;
        break;
    }
    case Action::Kill:
        Say(Joined({"killed before ", call}));
        raise(SIGKILL);
        break;
    case Action::KillAfter: {
        const Result result = real();
        Say(Joined({"killed after ", call}));
        raise(SIGKILL);
        return result;
    }
    case Action::Fifo: {
        Inside = true;
        unlink(fifo.c_str());
        mkfifo(fifo.c_str(), 0644);
        Inside = false;
        Say(Joined({"swapped for a FIFO before ", call}));
        break;
    }
    case Action::Relink: {
        Inside = true;
        unlink(fifo.c_str());
        symlink(linkText.c_str(), fifo.c_str());
        Inside = false;
        Say(Joined({"relinked before ", call}));
        break;
    }
    case Action::Replace: {
        static const auto open = Real<int (*)(const char*, int, ...)>("open");
        static const auto close = Real<int (*)(int)>("close");
        static const auto write = Real<ssize_t (*)(int, const void*, size_t)>("write");
        static const char Swapped[] = "swapped in";
        // Made beside it and renamed over it, as editors save: the file's inode is another.
        const std::string beside = Joined({fifo, ".swap"});
        Inside = true;
        const int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        write(fd, Swapped, sizeof Swapped - 1);
        close(fd);
        rename(beside.c_str(), fifo.c_str());
        Inside = false;
        Say(Joined({"replaced before ", call}));
        break;
    }
    }
    return real();
}

void Remember(int fd, int dirfd, const char* path, int flags)
{
    if (fd < 0 || Inside)
        return;
    const std::lock_guard guard(Lock);
    if (Armed.Folder.empty())
        return;
    const std::string resolved = Resolve(dirfd, path);
    if (InFolder(resolved))
        Opened[fd] = {resolved, KindOf(flags)};
    else
        Opened.erase(fd);
}

int OpenAt(const char* function, int dirfd, const char* path, int flags, mode_t mode)
{
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    const int fd = Intercept<int>(function, OfPath(dirfd, path, KindOf(flags)),
                                  [&] { return real(dirfd, path, flags, mode); });
    Remember(fd, dirfd, path, flags);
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
                  std::getenv("NOVENAR_FAULT_ONLY"), at ? std::atol(at) : 0, std::getenv("NOVENAR_FAULT_DO"),
                  std::getenv("NOVENAR_FAULT_ALWAYS"), std::getenv("NOVENAR_FAULT_TRACE") != nullptr);
    }
    ~Lifetime()
    {
        if (!Armed.Folder.empty())
            Say(Joined({"calls=", std::to_string(Calls), " fired=", Fired ? "1" : "0"}));
    }
} TheLifetime;

}  // namespace

extern "C" {

void novenar_fault_arm(const char* folder, const char* thread, const char* only, long at, const char* action)
{
    Configure(folder, thread, only, at, action);
}

// The same on a disk that lacks what `always` names, as NOVENAR_FAULT_ALWAYS says.
void novenar_fault_arm_lacking(const char* folder, const char* thread, const char* only, long at, const char* action,
                               const char* always)
{
    Configure(folder, thread, only, at, action, always);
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
    const int result = Intercept<int>("close", OfFd(fd), [&] { return real(fd); });
    const std::lock_guard guard(Lock);
    if (!Armed.Folder.empty())
        Opened.erase(fd);
    return result;
}

ssize_t read(int fd, void* buffer, size_t size)
{
    static const auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
    return Intercept<ssize_t>("read", OfFd(fd), [&] { return real(fd, buffer, size); });
}

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t)
{
    return read(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    return Intercept<ssize_t>("write", OfFd(fd), [&] { return real(fd, buffer, size); });
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset)
{
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return Intercept<ssize_t>("pwrite", OfFd(fd), [&] { return real(fd, buffer, size, offset); });
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) __attribute__((alias("pwrite")));

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    static const auto real = Real<int (*)(int, int, off_t, off_t)>("fallocate");
    return Intercept<int>("fallocate", OfFd(fd), [&] { return real(fd, mode, offset, length); });
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length) __attribute__((alias("fallocate")));

ssize_t flistxattr(int fd, char* list, size_t size)
{
    static const auto real = Real<ssize_t (*)(int, char*, size_t)>("flistxattr");
    return Intercept<ssize_t>("flistxattr", OfFd(fd), [&] { return real(fd, list, size); });
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size)
{
    static const auto real = Real<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr");
    return Intercept<ssize_t>("fgetxattr", OfFd(fd), [&] { return real(fd, name, value, size); });
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    static const auto real = Real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    return Intercept<int>("fsetxattr", OfFd(fd), [&] { return real(fd, name, value, size, flags); });
}

int fremovexattr(int fd, const char* name)
{
    static const auto real = Real<int (*)(int, const char*)>("fremovexattr");
    return Intercept<int>("fremovexattr", OfFd(fd), [&] { return real(fd, name); });
}

int fsync(int fd)
{
    static const auto real = Real<int (*)(int)>("fsync");
    return Intercept<int>("fsync", OfFd(fd), [&] { return real(fd); });
}

int fdatasync(int fd)
{
    static const auto real = Real<int (*)(int)>("fdatasync");
    return Intercept<int>("fdatasync", OfFd(fd), [&] { return real(fd); });
}

int fstat(int fd, struct stat* status)
{
    static const auto real = Real<int (*)(int, struct stat*)>("fstat");
    return Intercept<int>("fstat", OfFd(fd), [&] { return real(fd, status); });
}

int fstat64(int fd, struct stat64* status)
{
    static const auto real = Real<int (*)(int, struct stat64*)>("fstat64");
    return Intercept<int>("fstat", OfFd(fd), [&] { return real(fd, status); });
}

int fstatat(int dirfd, const char* path, struct stat* status, int flags)
{
    static const auto real = Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return Intercept<int>("fstatat", OfPath(dirfd, path), [&] { return real(dirfd, path, status, flags); });
}

int fstatat64(int dirfd, const char* path, struct stat64* status, int flags)
{
    static const auto real = Real<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return Intercept<int>("fstatat", OfPath(dirfd, path), [&] { return real(dirfd, path, status, flags); });
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* status)
{
    static const auto real = Real<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    // glibc declares the path never null, so compilers drop a test for null; "" names dirfd.
    const Subject subject = *path ? OfPath(dirfd, path) : OfFd(dirfd);
    return Intercept<int>("statx", subject, [&] { return real(dirfd, path, flags, mask, status); });
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return Intercept<int>("linkat", OfPath(newdirfd, newpath),
                          [&] { return real(olddirfd, oldpath, newdirfd, newpath, flags); });
}

int faccessat(int dirfd, const char* path, int mode, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int, int)>("faccessat");
    return Intercept<int>("faccessat", OfPath(dirfd, path), [&] { return real(dirfd, path, mode, flags); });
}

ssize_t readlinkat(int dirfd, const char* path, char* buffer, size_t size)
{
    static const auto real = Real<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat");
    return Intercept<ssize_t>("readlinkat", OfPath(dirfd, path), [&] { return real(dirfd, path, buffer, size); });
}

ssize_t __readlinkat_chk(int dirfd, const char* path, char* buffer, size_t size, size_t)
{
    return readlinkat(dirfd, path, buffer, size);
}

int fchmod(int fd, mode_t mode)
{
    static const auto real = Real<int (*)(int, mode_t)>("fchmod");
    return Intercept<int>("fchmod", OfFd(fd), [&] { return real(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group)
{
    static const auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
    return Intercept<int>("fchown", OfFd(fd), [&] { return real(fd, owner, group); });
}

int ftruncate(int fd, off_t length)
{
    static const auto real = Real<int (*)(int, off_t)>("ftruncate");
    return Intercept<int>("ftruncate", OfFd(fd), [&] { return real(fd, length); });
}

int ftruncate64(int fd, off64_t length) __attribute__((alias("ftruncate")));

int syncfs(int fd)
{
    static const auto real = Real<int (*)(int)>("syncfs");
    return Intercept<int>("syncfs", OfFd(fd), [&] { return real(fd); });
}

int rename(const char* oldpath, const char* newpath)
{
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return Intercept<int>("rename", OfPath(AT_FDCWD, newpath), [&] { return real(oldpath, newpath); });
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    return Intercept<int>("renameat", OfPath(newdirfd, newpath),
                          [&] { return real(olddirfd, oldpath, newdirfd, newpath); });
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags)
{
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return Intercept<int>("renameat2", OfPath(newdirfd, newpath),
                          [&] { return real(olddirfd, oldpath, newdirfd, newpath, flags); });
}

int unlink(const char* path)
{
    static const auto real = Real<int (*)(const char*)>("unlink");
    return Intercept<int>("unlink", OfPath(AT_FDCWD, path), [&] { return real(path); });
}

int unlinkat(int dirfd, const char* path, int flags)
{
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    return Intercept<int>("unlinkat", OfPath(dirfd, path), [&] { return real(dirfd, path, flags); });
}

}  // extern "C"
