// The file commands' error reports, in the program's own Russian where the error is common.
#include "Failures.h"

#include "files/IoError.h"

#include <QDir>
#include <QFileInfo>

namespace novenar::files {

namespace {

// Turns a failed file operation into an IoError whose Russian text names the file and the cause. A
// system code is mapped by ReasonOf to a Reason, Words supplies the phrase for it, and Describe
// falls back on the system's text when there is none. Fail and Refuse put the sentence together
// and throw it as UTF-8. No state is kept between calls, and every public function here ends in a
// throw.
QString Words(Reason reason)
{
    // Without a default label a compiler can warn when a new Reason has no phrase. Other breaks
    // out to the empty string below, which Describe takes as the sign to use the system's text.
    switch (reason) {
    case Reason::Other: break;
    case Reason::FileNotFound: return QStringLiteral("файл не найден");
    case Reason::FolderNotFound: return QStringLiteral("папка не найдена");
    case Reason::DriveNotFound: return QStringLiteral("диск не найден");
    case Reason::NoAccess: return QStringLiteral("нет доступа");
    case Reason::NoSpace: return QStringLiteral("нет места на диске");
    case Reason::QuotaExceeded: return QStringLiteral("превышена дисковая квота");
    case Reason::FileTooLarge: return QStringLiteral("файл слишком большой");
    case Reason::ReadOnlyDisk: return QStringLiteral("диск доступен только для чтения");
    case Reason::InputOutput: return QStringLiteral("ошибка ввода-вывода");
    case Reason::NameTooLong: return QStringLiteral("слишком длинное имя");
    case Reason::LinkLoop: return QStringLiteral("слишком много уровней символических ссылок");
    case Reason::NotAFolder: return QStringLiteral("часть пути — не папка");
    case Reason::IsAFolder: return QStringLiteral("это папка");
    case Reason::InUse: return QStringLiteral("файл занят другой программой");
    case Reason::InvalidName: return QStringLiteral("недопустимое имя файла");
    case Reason::NotSupported: return QStringLiteral("диск не поддерживает эту операцию");
    case Reason::ConnectionAborted: return QStringLiteral("связь с сетевым диском прервана");
    case Reason::NotConnected: return QStringLiteral("нет связи с сетевым диском");
    case Reason::StaleFile: return QStringLiteral("файл на сетевом диске изменён или удалён на сервере");
    case Reason::TimedOut: return QStringLiteral("сетевой диск не отвечает");
    case Reason::ServerDown: return QStringLiteral("сервер сетевого диска недоступен");
    case Reason::ReservedName: return QStringLiteral("это имя Windows оставляет за устройством");
    case Reason::TrailingDotOrSpace: return QStringLiteral("имя не может оканчиваться точкой или пробелом");
    }
    return {};
}

// All three parts go into a single arg() call, which substitutes them at once. With chained calls,
// a file named "50%3.txt" would have its own "%3" replaced by the cause.
[[noreturn]] void Fail(const QString& what, const QString& path, const QString& why)
{
    throw IoError(QStringLiteral("%1 «%2»: %3").arg(what, QDir::toNativeSeparators(path), why).toStdString());
}

// Names only the last part of the path, so /tmp/pipe is reported as «pipe». A false `folder`
// covers whatever else is not a regular file, such as a FIFO or a device.
[[noreturn]] void Refuse(const QString& rule, const QString& path, bool folder)
{
    const QString kind = folder ? QStringLiteral("папка") : QStringLiteral("не обычный файл");
    throw IoError(QStringLiteral("%1: «%2» — %3").arg(rule, QFileInfo(path).fileName(), kind).toStdString());
}

// The words for an error, without the file: the program's own or, for a rarer one, the system's.
QString Describe(SystemError error, Reason reason)
{
    // The reason comes separately from the code because FailToSave may replace it; the code
    // matters only when the reason has no words.
    const QString words = Words(reason);
    if (!words.isEmpty())
        return words;
    // A rarer error keeps the system's wording, less the full stop Windows ends it with.
    QString text = qt_error_string(error.Code).trimmed();
    // Works only after the trim above: a line break after the full stop would hide it. The text
    // may be followed by "; " in FailInPlace.
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

}  // namespace

void FailToOpen(const QString& path, SystemError error)
{
    Fail(QStringLiteral("Не удалось открыть"), path, Describe(error, ReasonOf(error)));
}

void FailToRead(const QString& path, SystemError error)
{
    Fail(QStringLiteral("Не удалось прочитать"), path, Describe(error, ReasonOf(error)));
}

void FailToSave(const QString& path, SystemError error)
{
    // A save makes a missing file: what it cannot find is the folder.
    const Reason reason = ReasonOf(error);
    // The raw code still goes along, but FolderNotFound has words of its own, so the system's
    // "file not found" text is not used.
    Fail(QStringLiteral("Не удалось сохранить"), path,
         Describe(error, reason == Reason::FileNotFound ? Reason::FolderNotFound : reason));
}

// There is no system code to fall back on here, so `reason` must have a phrase in Words; Other
// would leave nothing after the colon.
void FailToSave(const QString& path, Reason reason)
{
    Fail(QStringLiteral("Не удалось сохранить"), path, Words(reason));
}

void FailInPlace(const QString& path, SystemError error, InPlaceLeft left)
{
    QString holds;
    // A new InPlaceLeft value needs a case here, or the message would end at the "; ".
    switch (left) {
    case InPlaceLeft::OldAndPartOfNew:
        holds = QStringLiteral("старое содержимое файла цело, но за ним осталась часть новой головоломки");
        break;
    case InPlaceLeft::PartOfNewAndOld:
        holds = QStringLiteral("файл перезаписан лишь отчасти: в начале часть новой головоломки, дальше старое содержимое");
        break;
    case InPlaceLeft::NewAndRestOfOld:
        holds = QStringLiteral("в файле новая головоломка, но за ней остался конец старого файла");
        break;
    }
    // Gives the cause first, then the file's state: "нет места на диске; в файле новая
    // головоломка…".
    Fail(QStringLiteral("Не удалось сохранить"), path, Describe(error, ReasonOf(error)) + QStringLiteral("; ") + holds);
}

void FailAfterSaving(const QString& path, SystemError error)
{
    // Bypasses Fail, whose callers all open with "Не удалось": here the new file is already in
    // place, and the message has to say so first.
    throw IoError(QStringLiteral("Файл «%1» записан, но диск не подтвердил сохранение: %2")
                      .arg(QDir::toNativeSeparators(path), Describe(error, ReasonOf(error)))
                      .toStdString());
}

void FailToSaveMovedPath(const QString& path)
{
    Fail(QStringLiteral("Не удалось сохранить"), path, QStringLiteral("путь к файлу изменился во время сохранения"));
}

void RefuseToOpen(const QString& path, bool folder)
{
    Refuse(QStringLiteral("Открыть можно только обычный файл"), path, folder);
}

void RefuseToSave(const QString& path, bool folder)
{
    Refuse(QStringLiteral("Сохранить можно только в обычный файл"), path, folder);
}

}  // namespace novenar::files
