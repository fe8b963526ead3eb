// What the two file commands say when the disk fails them: Russian, naming the file.
#pragma once

#include <QString>

namespace novenar::files {

// The system's code for a failure: errno on Unix, GetLastError() on Windows.
struct SystemError {
    int Code = 0;
};

// Why a call failed, as far as the program's own words go.
enum class Reason {
    Other,  // said in the system's own words
    FileNotFound,
    FolderNotFound,
    DriveNotFound,
    NoAccess,
    NoSpace,
    QuotaExceeded,
    FileTooLarge,
    ReadOnlyDisk,
    InputOutput,
    NameTooLong,
    LinkLoop,
    NotAFolder,
    IsAFolder,
    InUse,
    InvalidName,
    NotSupported,
    ConnectionAborted,  // a network share's
    NotConnected,
    StaleFile,
    TimedOut,
    ServerDown,
};

// The reason a platform gives its code; each system's own file says.
Reason ReasonOf(SystemError error);

// Each throws IoError: "Не удалось открыть «path»: файл не найден" and the like, the path
// in the system's own separators.
[[noreturn]] void FailToOpen(const QString& path, SystemError error);
[[noreturn]] void FailToRead(const QString& path, SystemError error);
[[noreturn]] void FailToSave(const QString& path, SystemError error);
// For a save whose new file is in place but not confirmed on the disk: "Файл «path» записан,
// но диск не подтвердил сохранение: ошибка ввода-вывода".
[[noreturn]] void FailAfterSaving(const QString& path, SystemError error);
// For a save whose path led elsewhere when looked at again.
[[noreturn]] void FailToSaveMovedPath(const QString& path);

// Each throws IoError for something at `path` that is no regular file.
[[noreturn]] void RefuseToOpen(const QString& path, bool folder);
[[noreturn]] void RefuseToSave(const QString& path, bool folder);

}  // namespace novenar::files
