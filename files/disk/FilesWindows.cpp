// The disk on Windows: the calls Qt does not make the way puzzle files need them.
#include "Files.h"

#include "Failures.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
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

constexpr DWORD LongestPath = 32768;  // in characters, \\?\ included

// Whether the disk that holds `path` takes no writes at all (write-protected, a read-only share).
bool ReadOnlyVolume(const QString& path)
{
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    std::wstring volume(LongestPath, L'\0');
    DWORD flags = 0;
    return GetVolumePathNameW(reinterpret_cast<const wchar_t*>(absolute.utf16()), volume.data(), LongestPath) &&
           GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_READ_ONLY_VOLUME);
}

// The last error of a call that looked `path` up: Windows says "path not found" for a drive
// that is not there, and some disks "access denied" for one that is read-only, where a user
// would rather hear what is the matter.
SystemError LookUpError(const QString& path)
{
    const SystemError error = LastError();
    const QString root = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).left(3);
    const bool notFound = error.Code == ERROR_PATH_NOT_FOUND || error.Code == ERROR_FILE_NOT_FOUND;
    if (notFound && root.endsWith(QLatin1String(":\\")) &&
        GetFileAttributesW(reinterpret_cast<const wchar_t*>(root.utf16())) == INVALID_FILE_ATTRIBUTES)
        return {ERROR_INVALID_DRIVE};
    if (error.Code == ERROR_ACCESS_DENIED && ReadOnlyVolume(path))
        return {ERROR_WRITE_PROTECT};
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

// A name Explorer refuses and no other program can open, though \\?\ would let it be made: a
// device's (CON, NUL, COM1…, with or without an extension, in any case), or one that ends in a
// dot or a space, which Windows drops when others look the name up.
void RefuseNamesWindowsKeeps(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return;
    if (name.endsWith(u'.') || name.endsWith(u' '))
        FailToSave(path, Reason::TrailingDotOrSpace);
    QString base = name.left(name.indexOf(u'.')).toUpper();
    while (base.endsWith(u' '))
        base.chop(1);
    static const QStringList Devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    const bool numbered = base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) &&
                          (base[3].isDigit() || base[3] == u'¹' || base[3] == u'²' || base[3] == u'³');
    if (Devices.contains(base) || numbered)
        FailToSave(path, Reason::ReservedName);
}

// Writes `size` bytes at `offset`; false with the error set, and `done` how many went.
bool WriteAt(HANDLE file, const char* bytes, std::size_t size, std::int64_t offset, std::size_t& done)
{
    done = 0;
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return false;
    while (done < size) {
        DWORD written = 0;
        const std::size_t left = size - done;
        if (!WriteFile(file, bytes + done, left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left), &written, nullptr))
            return false;
        done += written;
    }
    return true;
}

bool CutAt(HANDLE file, std::int64_t size)
{
    LARGE_INTEGER at{};
    at.QuadPart = size;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// As on Unix: what goes past the old end is written first (and cut off again if that fails),
// then the old bytes are written over, then the rest is cut; a failure says what the file holds.
void OverwriteInPlace(const std::wstring& target, const char* bytes, std::size_t size, const QString& path,
                      const std::function<void(bool)>& goOn)
{
    goOn(true);
    OwnedHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        FailToSave(path, LookUpError(path));
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file.Get(), &length))
        FailToSave(path, LastError());
    const std::size_t old = static_cast<std::size_t>(length.QuadPart);
    std::size_t grown = 0;
    const auto giveBackTheEnd = [&](SystemError error) {
        if (grown > 0 && !CutAt(file.Get(), length.QuadPart))
            FailInPlace(path, error, InPlaceLeft::OldAndPartOfNew);
        FailToSave(path, error);
    };
    if (size > old && !WriteAt(file.Get(), bytes + old, size - old, length.QuadPart, grown))
        giveBackTheEnd(LastError());
    std::size_t done = 0;
    if (!WriteAt(file.Get(), bytes, std::min(size, old), 0, done)) {
        const SystemError error = LastError();
        if (done == 0)
            giveBackTheEnd(error);
        FailInPlace(path, error, InPlaceLeft::PartOfNewAndOld);
    }
    if (old > size && !CutAt(file.Get(), static_cast<std::int64_t>(size)))
        FailInPlace(path, LastError(), InPlaceLeft::NewAndRestOfOld);
    if (!FlushFileBuffers(file.Get()) || !file.Close())
        FailAfterSaving(path, LastError());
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

void SaveAllOrNothing(const QString& path, const char* bytes, std::size_t size, const std::function<void(bool)>& goOn)
{
    RefuseNamesWindowsKeeps(path);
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
            std::wstring final(LongestPath, L'\0');
            const DWORD length = GetFinalPathNameByHandleW(look.Get(), final.data(), static_cast<DWORD>(final.size()),
                                                           FILE_NAME_NORMALIZED);
            if (length > 0 && length < final.size()) {
                final.resize(length);
                target = final;
            } else {
                // Wine cannot tell a path longer than 260 characters. The name is the file's
                // own unless it is a link, which must not be replaced by the file.
                const SystemError error = LastError();
                const DWORD attributes = GetFileAttributesW(target.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    FailToSave(path, error);
            }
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
    // Whatever fails before the move, the new file goes: closed first, as a file open with no
    // sharing cannot be deleted.
    struct Discard {
        OwnedHandle& File;
        std::wstring& Name;
        ~Discard()
        {
            File.Reset(INVALID_HANDLE_VALUE);
            if (!Name.empty())
                DeleteFileW(Name.c_str());
        }
    } discard{file, temporary};

    WriteAll(file.Get(), bytes, size, path);
    // On the disk before it takes the old file's place, or the save fails and the old file stays.
    if (!FlushFileBuffers(file.Get()) || !file.Close())
        FailToSave(path, LastError());
    goOn(true);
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
