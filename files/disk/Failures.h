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
    ReservedName,        // Windows': CON, NUL, COM1 and the like, with or without an extension
    TrailingDotOrSpace,  // Windows drops them, and no other program finds the file
};

// The reason a platform gives its code; each system's own file says.
Reason ReasonOf(SystemError error);

// Each throws IoError: "Не удалось открыть «path»: файл не найден" and the like, the path
// in the system's own separators.
[[noreturn]] void FailToOpen(const QString& path, SystemError error);
[[noreturn]] void FailToRead(const QString& path, SystemError error);
[[noreturn]] void FailToSave(const QString& path, SystemError error);
// For a name the program itself refuses to save to.
[[noreturn]] void FailToSave(const QString& path, Reason reason);

// What a file written in place holds when the writing failed after its old bytes changed.
enum class InPlaceLeft {
    OldAndPartOfNew,  // the old bytes, with part of the new end after them
    PartOfNewAndOld,  // the new bytes at the start, the old ones after them
    NewAndRestOfOld,  // the whole new puzzle, the old file's rest after it
};
[[noreturn]] void FailInPlace(const QString& path, SystemError error, InPlaceLeft left);
// For a save whose new file is in place but not confirmed on the disk: "Файл «path» записан,
// но диск не подтвердил сохранение: ошибка ввода-вывода".
[[noreturn]] void FailAfterSaving(const QString& path, SystemError error);
// For a save whose path led elsewhere when looked at again.
[[noreturn]] void FailToSaveMovedPath(const QString& path);

// Each throws IoError for something at `path` that is no regular file.
[[noreturn]] void RefuseToOpen(const QString& path, bool folder);
[[noreturn]] void RefuseToSave(const QString& path, bool folder);

}  // namespace novenar::files
