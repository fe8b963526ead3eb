// The disk on Windows: the calls Qt does not make the way puzzle files need them.
#include "Files.h"

#include "Failures.h"

#include <QDir>
#include <QFileInfo>

#include <random>
#include <string>
#include <utility>

#include <windows.h>

namespace novenar::files {

Reason ReasonOf(SystemError error)
{
    constexpr DWORD DiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack
    switch (static_cast<DWORD>(error.Code)) {
    case ERROR_FILE_NOT_FOUND: return Reason::FileNotFound;
    case ERROR_PATH_NOT_FOUND: return Reason::FolderNotFound;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_BAD_NETPATH: return Reason::DriveNotFound;
    case ERROR_ACCESS_DENIED: return Reason::NoAccess;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return Reason::NoSpace;
    case DiskQuotaExceeded: return Reason::QuotaExceeded;
    case ERROR_FILE_TOO_LARGE: return Reason::FileTooLarge;
    case ERROR_WRITE_PROTECT: return Reason::ReadOnlyDisk;
    case ERROR_IO_DEVICE:
    case ERROR_CRC: return Reason::InputOutput;
    case ERROR_FILENAME_EXCED_RANGE: return Reason::NameTooLong;
    case ERROR_CANT_RESOLVE_FILENAME: return Reason::LinkLoop;
    case ERROR_DIRECTORY: return Reason::NotAFolder;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return Reason::InUse;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return Reason::InvalidName;
    case ERROR_NOT_SUPPORTED: return Reason::NotSupported;
    // A network share's, as on Unix.
    case ERROR_NETNAME_DELETED:
    case ERROR_CONNECTION_ABORTED: return Reason::ConnectionAborted;
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NOT_CONNECTED: return Reason::NotConnected;
    case ERROR_SEM_TIMEOUT: return Reason::TimedOut;
    case ERROR_HOST_UNREACHABLE:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_REM_NOT_LIST: return Reason::ServerDown;
    default: return Reason::Other;
    }
}

namespace {

SystemError LastError()
{
    return {static_cast<int>(GetLastError())};
}

// The last error of a call that looked `path` up: Windows says "path not found" for a drive
// that is not there, which a user would rather hear.
SystemError LookUpError(const QString& path)
{
    const SystemError error = LastError();
    const QString root = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).left(3);
    const bool notFound = error.Code == ERROR_PATH_NOT_FOUND || error.Code == ERROR_FILE_NOT_FOUND;
    if (notFound && root.endsWith(QLatin1String(":\\")) &&
        GetFileAttributesW(reinterpret_cast<const wchar_t*>(root.utf16())) == INVALID_FILE_ATTRIBUTES)
        return {ERROR_INVALID_DRIVE};
    return error;
}

// The path as Windows takes it whatever its length: absolute, with backslashes and the
// \\?\ prefix that lifts the 260-character limit.
std::wstring Native(const QString& path)
{
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (absolute.startsWith(QLatin1String("\\\\?\\")))
        return absolute.toStdWString();
    if (absolute.startsWith(QLatin1String("\\\\")))
        return (QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2)).toStdWString();
    return (QStringLiteral("\\\\?\\") + absolute).toStdWString();
}

// A handle closed when it goes out of scope, unless released.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : H(handle) {}
    ~OwnedHandle() { Reset(INVALID_HANDLE_VALUE); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE Get() const { return H; }
    void Reset(HANDLE handle)
    {
        if (H != INVALID_HANDLE_VALUE)
            CloseHandle(H);
        H = handle;
    }
    HANDLE Release() { return std::exchange(H, INVALID_HANDLE_VALUE); }
    // Closes now and says whether the system took everything.
    bool Close() { return CloseHandle(Release()) != 0; }

private:
    HANDLE H;
};

// Opens whatever stands at `path` for a look at it, folders and links' targets included.
HANDLE OpenToLook(const std::wstring& path)
{
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// False for a folder, a pipe or a device: the kind of thing `handle` is open on.
bool IsRegularFile(HANDLE handle, bool& folder, std::int64_t& size)
{
    folder = false;
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information))
        return false;
    folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    size = (static_cast<std::int64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return !folder;
}

std::wstring TemporaryName()
{
    static thread_local std::mt19937 random{std::random_device{}()};
    static const wchar_t Letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring name = L".novenar-";
    for (int i = 0; i < 8; ++i)
        name += Letters[random() % (sizeof Letters / sizeof Letters[0] - 1)];
    return name + L".tmp";
}

void WriteAll(HANDLE file, const char* bytes, std::size_t size, const QString& path)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        if (!WriteFile(file, bytes, chunk, &written, nullptr))
            FailToSave(path, LastError());
        bytes += written;
        size -= written;
    }
}

void OverwriteInPlace(const std::wstring& target, const char* bytes, std::size_t size, const QString& path,
                      const std::function<void()>& goOn)
{
    goOn();
    OwnedHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        FailToSave(path, LastError());
    WriteAll(file.Get(), bytes, size, path);
    if (!FlushFileBuffers(file.Get()) || !file.Close())
        FailToSave(path, LastError());
}

}  // namespace

InputFile::InputFile(const QString& path) : Path(path)
{
    // Opening a pipe's name on Windows does not wait; its type is checked on what was opened.
    OwnedHandle file(CreateFileW(Native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        FailToOpen(path, LookUpError(path));
    bool folder = false;
    if (!IsRegularFile(file.Get(), folder, Bytes))
        RefuseToOpen(path, folder);
    Handle = reinterpret_cast<std::intptr_t>(file.Release());
}

InputFile::~InputFile()
{
    if (Handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(Handle));
}

void InputFile::Close()
{
    if (!CloseHandle(reinterpret_cast<HANDLE>(std::exchange(Handle, -1))))
        FailToRead(Path, LastError());
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity)
{
    DWORD n = 0;
    const DWORD chunk = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
    if (!ReadFile(reinterpret_cast<HANDLE>(Handle), buffer, chunk, &n, nullptr) && GetLastError() != ERROR_HANDLE_EOF)
        FailToRead(Path, LastError());
    return n;
}

void SaveAllOrNothing(const QString& path, const char* bytes, std::size_t size, const std::function<void()>& goOn)
{
    // The file a link points to, and whether one is there at all.
    std::wstring target = Native(path);
    bool exists = false;
    {
        OwnedHandle look(OpenToLook(target));
        if (look.Get() == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_FILE_NOT_FOUND)
                FailToSave(path, LookUpError(path));
        } else {
            bool folder = false;
            std::int64_t ignored = 0;
            if (!IsRegularFile(look.Get(), folder, ignored))
                RefuseToSave(path, folder);
            exists = true;
            std::wstring final(MAX_PATH, L'\0');
            for (;;) {
                const DWORD length = GetFinalPathNameByHandleW(look.Get(), final.data(), static_cast<DWORD>(final.size()),
                                                               FILE_NAME_NORMALIZED);
                if (length == 0)
                    FailToSave(path, LastError());
                if (length < final.size()) {
                    final.resize(length);
                    break;
                }
                final.resize(length);
            }
            target = final;
        }
    }
    // A read-only file is refused, as the rename alone would replace it.
    if (exists) {
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            FailToSave(path, {ERROR_ACCESS_DENIED});
    }

    const std::wstring folder = target.substr(0, target.rfind(L'\\') + 1);
    std::wstring temporary;
    OwnedHandle file;
    for (;;) {
        temporary = folder + TemporaryName();
        file.Reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Get() != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file.Get() == INVALID_HANDLE_VALUE) {
        if (exists && GetLastError() == ERROR_ACCESS_DENIED)
            return OverwriteInPlace(target, bytes, size, path, goOn);
        FailToSave(path, LookUpError(path));
    }
    struct Discard {
        std::wstring& Name;
        ~Discard()
        {
            if (!Name.empty())
                DeleteFileW(Name.c_str());
        }
    } discard{temporary};

    WriteAll(file.Get(), bytes, size, path);
    // On the disk before it takes the old file's place, or the save fails and the old file stays.
    if (!FlushFileBuffers(file.Get()) || !file.Close())
        FailToSave(path, LastError());
    goOn();
    // Write-through: the rename is on the disk too when the call returns.
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const SystemError error = LastError();
        // A move made whose flush failed: the new file is in place, but the disk did not confirm it.
        if (GetFileAttributesW(temporary.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
            temporary.clear();
            FailAfterSaving(path, error);
        }
        FailToSave(path, error);
    }
    temporary.clear();
}

void NameThisThread(const char*)
{
    // Nothing reads a thread's name on Windows but a debugger; not worth a newer API.
}

}  // namespace novenar::files
