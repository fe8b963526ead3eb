// Folders on Windows: one FindNextFile call gives each entry's name, size, time and kind.
#include "Folders.h"

#include <QDir>

#include <string>

#include <windows.h>

namespace novenar::files {

// Walks the folder through one search handle, turning each find record into a FolderEntry and
// handing it to `each` until that returns false or the records run out. Links are described by
// their own record, not followed. Both ways out of the loop reach FindClose.
bool ListFolder(const QString& folder, const std::function<bool(FolderEntry&&)>& each)
{
    const std::wstring pattern = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(QStringLiteral("*"))).toStdWString();
    WIN32_FIND_DATAW data {};
    const HANDLE found = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                          FIND_FIRST_EX_LARGE_FETCH);
    if (found == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty folder, but for its own entries
    // The first call has already filled `data`, so the test comes last; `continue` still runs it
    // and so moves on.
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        const DWORD attributes = data.dwFileAttributes;
        if (name == QLatin1String(".") || name == QLatin1String("..") || (attributes & FILE_ATTRIBUTE_HIDDEN) ||
            (attributes & FILE_ATTRIBUTE_DEVICE))
            continue;
        FolderEntry entry;
        entry.Name = name;
        entry.Folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
        entry.Link = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        // The low half is unsigned, so no sign bits spill into the high one: high 1, low 5 gives
        // 4294967301.
        entry.Size = entry.Folder ? 0 : (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        // 100-nanosecond steps since 1601.
        const std::int64_t steps =
            (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        // 10000 steps make a millisecond: 116444736000010000 steps give 1.
        entry.Modified = (steps - 116444736000000000LL) / 10000;
        if (!each(std::move(entry)))
            break;
    } while (FindNextFileW(found, &data));
    FindClose(found);
    return true;
}

}  // namespace novenar::files
