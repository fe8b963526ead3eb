// The file dialog's looks at the disk, with Qt's file classes, run on calls of their own.
#include "ui/dialog/disk/Looks.h"

#include "files/disk/Homes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace novenar::dialog {

namespace {

// How long a folder is listed before the first of what it holds is shown, and how often a
// listing says that it gets on.
constexpr qint64 FirstSightMs = 300;
constexpr qint64 GoingMs = 250;

QStringList TypesOf(const QStringList& names)
{
    // Qt's own words; from the name alone, where Qt's file list would read the file too.
    const QMimeDatabase database;
    QStringList types;
    for (const QString& name : names) {
        const QMimeType mime = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        types << (mime.comment().isEmpty() ? mime.name() : mime.comment());
    }
    return types;
}

QString FolderType()
{
#ifdef Q_OS_WIN
    return QCoreApplication::translate("QAbstractFileIconProvider", "File Folder", "Match Windows Explorer");
#else
    return QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms");
#endif
}

// The last change as the clock on the wall showed it, so that the window's thread writes it
// without asking the system for its time zone.
std::int64_t LocalTime(const QFileInfo& info)
{
    const QDateTime modified = info.lastModified();
    return modified.toMSecsSinceEpoch() + std::int64_t{modified.offsetFromUtc()} * 1000;
}

TListing ListFolder(const QString& folder, std::stop_token stop, const std::function<void(const TEntries*)>& going)
{
    TListing listing;
    if (folder.isEmpty()) {
        const QString type = QCoreApplication::translate("QAbstractFileIconProvider", "Drive");
        for (const QFileInfo& drive : QDir::drives())
            listing.Entries.push_back({drive.absoluteFilePath(), type, 0, 0, TKind::Drive});
        listing.Found = true;
        return listing;
    }
    if (!QFileInfo(folder).isDir())
        return listing;
    listing.Found = true;
    const QString folderType = FolderType();
    QElapsedTimer clock;
    clock.start();
    qint64 shownAt = 0;
    qint64 toldAt = 0;
    std::size_t shown = 0;
    // Files and folders, and links to them; no hidden names, no devices, sockets or broken links.
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot);
    while (entries.hasNext() && !stop.stop_requested()) {
        const QFileInfo info = entries.nextFileInfo();
        TEntry entry;
        entry.Name = info.fileName();
        entry.Modified = LocalTime(info);
        if (info.isDir()) {
            entry.Kind = info.isSymLink() ? TKind::FolderLink : TKind::Folder;
            entry.Type = folderType;
        } else {
            entry.Kind = info.isSymLink() ? TKind::FileLink : TKind::File;
            entry.Size = info.size();
        }
        listing.Entries.push_back(std::move(entry));
        // Shown at first after a moment, then each time it has doubled: the list is sorted
        // afresh each time, so a big folder costs twice its sort at most.
        const qint64 now = clock.elapsed();
        if (going && now - shownAt >= FirstSightMs && listing.Entries.size() >= 2 * shown) {
            going(&listing.Entries);
            shown = listing.Entries.size();
            shownAt = toldAt = now;
        } else if (going && now - toldAt >= GoingMs) {
            going(nullptr);
            toldAt = now;
        }
    }
    return listing;
}

// Qt's dialog: "~" and "~/..." are the user's home folder, "~name/..." that user's.
QString ExpandTilde(const QString& name)
{
#ifdef Q_OS_UNIX
    if (!name.startsWith(u'~'))
        return name;
    qsizetype separator = name.indexOf(u'/');
    if (separator < 0)
        separator = name.size();
    if (separator == 1)
        return QDir::homePath() + name.mid(1);
    const QString home = files::HomeFolderOf(name.mid(1, separator - 1));
    return home.isEmpty() ? name : home + name.mid(separator);
#else
    return name;
#endif
}

TTypedName LookAtName(const QString& folder, const QString& typed, const QString& suffix)
{
    TTypedName name;
    const QString asTyped = QDir::fromNativeSeparators(typed);
    const QDir in(folder.isNull() ? QDir::currentPath() : folder.isEmpty() ? QDir::rootPath() : folder);
    // A file that is really called "~something" in the folder wins over a home folder.
    const QString expanded = QFileInfo::exists(in.absoluteFilePath(asTyped)) ? asTyped : ExpandTilde(asTyped);
    name.Path = in.absoluteFilePath(expanded);
    name.Folder = QFileInfo(name.Path).isDir();
    if (!name.Folder && !suffix.isEmpty() && !QFileInfo(name.Path).fileName().contains(u'.')) {
        name.Path += u'.' + suffix;
        name.Folder = QFileInfo(name.Path).isDir();
    }
    return name;
}

QString LookAtPlace(TPlace place)
{
    static const QStandardPaths::StandardLocation locations[] = {
        QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
        QStandardPaths::DownloadLocation};
    const QString folder = QDir::cleanPath(QStandardPaths::writableLocation(locations[static_cast<int>(place)]));
    if (folder.isEmpty() || (place != TPlace::Home && folder == QDir::cleanPath(QDir::homePath())))
        return {};
    return QFileInfo(folder).isDir() ? folder : QString();
}

}  // namespace

TDisk TheDisk()
{
    TDisk disk;
    disk.List = ListFolder;
    disk.LookAtName = LookAtName;
    disk.LookAtPlace = LookAtPlace;
    disk.WorkingFolder = [] { return QDir::currentPath(); };
    disk.MakeFolder = [](const QString& folder, const QString& name) { return QDir(folder).mkdir(name); };
    disk.TypesOf = TypesOf;
    return disk;
}

}  // namespace novenar::dialog
