// A folder that stalls on command: a FUSE file system mirroring a backing folder, whose every
// call waits while a gate file exists, as a network share waits on a server that stopped.
//
//   stalled_folder BACKING MOUNT CONTROL
//
// The mount answers nothing from the kernel's caches (every lookup, look at a file's state and
// permission check reaches this program), and its calls wait while CONTROL/closed exists, and
// each takes a fifth of a millisecond more while CONTROL/slow exists, as a far server's do. It
// writes CONTROL/ready once mounted, and CONTROL/log, one line per held call:
//   hold <caller's thread id> <call> <path> <monotonic ms>   when the call meets the closed gate
//   free <caller's thread id> <call> <path> <monotonic ms>   when it goes on
// A held call that its caller interrupts (a debugger or the sanitizer's leak check stopping the
// thread: the kernel then tells this program) fails with EINTR, as on an interruptible mount.
// It ends, unmounting, on SIGTERM, or when its mount is unmounted.
#define FUSE_USE_VERSION 312

#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Backing;
std::string Control;
int Log = -1;

std::string Real(const char* path)
{
    return Backing + path;
}

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Note(const char* what, const char* call, const char* path)
{
    const std::string line = std::string(what) + ' ' + std::to_string(fuse_get_context()->pid) + ' ' + call + ' ' +
                             path + ' ' + std::to_string(NowMs()) + '\n';
    if (Log >= 0 && write(Log, line.data(), line.size()) < 0)
        std::perror("stalled_folder: log");
}

bool Closed()
{
    return access((Control + "/closed").c_str(), F_OK) == 0;
}

// Waits while the gate is closed; false when the caller gave up (interrupted).
bool Pass(const char* call, const char* path)
{
    if (access((Control + "/slow").c_str(), F_OK) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!Closed())
        return true;
    Note("hold", call, path);
    while (Closed()) {
        if (fuse_interrupted()) {
            Note("free", call, path);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a signal cuts it short
    }
    Note("free", call, path);
    return true;
}

#define GATE(call, path)             \
    do {                             \
        if (!Pass(call, path))       \
            return -EINTR;           \
    } while (false)

int Result(int returned)
{
    return returned < 0 ? -errno : returned;
}

void* Init(fuse_conn_info*, fuse_config* config)
{
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    config->kernel_cache = 0;
    config->direct_io = 1;  // every read reaches the gate, none is served from the page cache
    // Since libfuse 3.17 the kernel is told to send no interruption without this, and a held
    // call of a process that ended would wait for the gate in the kernel.
    config->intr = 1;
    const std::string ready = Control + "/ready";
    const int fd = open(ready.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
        close(fd);
    return nullptr;
}

int GetAttr(const char* path, struct stat* status, fuse_file_info*)
{
    GATE("getattr", path);
    return Result(lstat(Real(path).c_str(), status));
}

int Access(const char* path, int mask)
{
    GATE("access", path);
    return Result(access(Real(path).c_str(), mask));
}

int ReadLink(const char* path, char* buffer, size_t size)
{
    GATE("readlink", path);
    const ssize_t length = readlink(Real(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int OpenDir(const char* path, fuse_file_info*)
{
    GATE("opendir", path);
    DIR* folder = opendir(Real(path).c_str());
    if (!folder)
        return -errno;
    closedir(folder);
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    GATE("readdir", path);
    DIR* folder = opendir(Real(path).c_str());
    if (!folder)
        return -errno;
    while (const dirent* entry = readdir(folder)) {
        struct stat status {};
        status.st_ino = entry->d_ino;
        status.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &status, 0, static_cast<fuse_fill_dir_flags>(0)))
            break;
    }
    closedir(folder);
    return 0;
}

int MakeDir(const char* path, mode_t mode)
{
    GATE("mkdir", path);
    return Result(mkdir(Real(path).c_str(), mode));
}

int Unlink(const char* path)
{
    GATE("unlink", path);
    return Result(unlink(Real(path).c_str()));
}

int RemoveDir(const char* path)
{
    GATE("rmdir", path);
    return Result(rmdir(Real(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags)
{
    GATE("rename", from);
    if (flags)
        return -EINVAL;
    return Result(rename(Real(from).c_str(), Real(to).c_str()));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info*)
{
    GATE("chmod", path);
    return Result(chmod(Real(path).c_str(), mode));
}

int Truncate(const char* path, off_t size, fuse_file_info* file)
{
    GATE("truncate", path);
    return Result(file ? ftruncate(static_cast<int>(file->fh), size) : truncate(Real(path).c_str(), size));
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info*)
{
    GATE("utimens", path);
    return Result(utimensat(AT_FDCWD, Real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Create(const char* path, mode_t mode, fuse_file_info* file)
{
    GATE("create", path);
    const int fd = open(Real(path).c_str(), file->flags, mode);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Open(const char* path, fuse_file_info* file)
{
    GATE("open", path);
    const int fd = open(Real(path).c_str(), file->flags);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    GATE("read", path);
    return Result(static_cast<int>(pread(static_cast<int>(file->fh), buffer, size, offset)));
}

int Write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    GATE("write", path);
    return Result(static_cast<int>(pwrite(static_cast<int>(file->fh), buffer, size, offset)));
}

int StatFs(const char* path, struct statvfs* status)
{
    GATE("statfs", path);
    return Result(statvfs(Real(path).c_str(), status));
}

int Flush(const char* path, fuse_file_info*)
{
    GATE("flush", path);
    return 0;
}

int Release(const char*, fuse_file_info* file)
{
    close(static_cast<int>(file->fh));  // the kernel does not wait for it
    return 0;
}

int Sync(const char* path, int dataOnly, fuse_file_info* file)
{
    GATE("fsync", path);
    return Result(dataOnly ? fdatasync(static_cast<int>(file->fh)) : fsync(static_cast<int>(file->fh)));
}

int SyncDir(const char* path, int, fuse_file_info*)
{
    GATE("fsyncdir", path);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BACKING MOUNT CONTROL\n", argv[0]);
        return 2;
    }
    Backing = argv[1];
    Control = argv[3];
    Log = open((Control + "/log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (Log < 0) {
        std::perror("stalled_folder: the log");
        return 1;
    }

    fuse_operations operations {};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.access = Access;
    operations.readlink = ReadLink;
    operations.opendir = OpenDir;
    operations.readdir = ReadDir;
    operations.mkdir = MakeDir;
    operations.unlink = Unlink;
    operations.rmdir = RemoveDir;
    operations.rename = Rename;
    operations.chmod = ChangeMode;
    operations.truncate = Truncate;
    operations.utimens = SetTimes;
    operations.create = Create;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.statfs = StatFs;
    operations.flush = Flush;
    operations.release = Release;
    operations.fsync = Sync;
    operations.fsyncdir = SyncDir;

    // No caching by the kernel (the timeouts, set again in Init) and no permission checks of its
    // own, so that every lookup and access() reaches the gate; the mount goes when this ends.
    std::vector<std::string> options = {argv[0], "-o",
                                        "fsname=novenar-stall,subtype=novenar,auto_unmount,"
                                        "entry_timeout=0,attr_timeout=0,negative_timeout=0,ac_attr_timeout=0"};
    std::vector<char*> pointers;
    for (std::string& option : options)
        pointers.push_back(option.data());
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(pointers.size()), pointers.data());
    fuse* system = fuse_new(&args, &operations, sizeof operations, nullptr);
    if (!system)
        return 1;
    if (fuse_mount(system, argv[2]) != 0) {
        fuse_destroy(system);
        return 1;
    }
    fuse_set_signal_handlers(fuse_get_session(system));
    // Each held call keeps a thread, and an interruption is read by a free one.
    fuse_loop_config* loop = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(loop, 256);
    const int result = fuse_loop_mt(system, loop);
    fuse_loop_cfg_destroy(loop);
    fuse_remove_signal_handlers(fuse_get_session(system));
    fuse_unmount(system);
    fuse_destroy(system);
    return result == 0 ? 0 : 1;
}
