// The file dialog's looks at the disk, with Qt's file classes, run on calls of their own.
#include "ui/dialog/disk/Looks.h"

#include "files/disk/Folders.h"
#include "files/disk/Homes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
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
// without asking the system for its time zone. The zone is asked once for each quarter of an
// hour that the folder's times fall in: its offsets change only at whole quarters.
class TLocalTime {
public:
    std::int64_t Of(std::int64_t utc)
    {
        constexpr std::int64_t Quarter = 15 * 60 * 1000;
        const std::int64_t quarter = utc >= 0 ? utc / Quarter : (utc - Quarter + 1) / Quarter;
        auto known = Offsets.constFind(quarter);
        if (known == Offsets.cend())
            known = Offsets.insert(quarter, std::int64_t{QDateTime::fromMSecsSinceEpoch(quarter * Quarter).offsetFromUtc()} * 1000);
        return utc + *known;
    }

private:
    QHash<std::int64_t, std::int64_t> Offsets;
};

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
    const QString folderType = FolderType();
    TLocalTime local;
    QElapsedTimer clock;
    clock.start();
    qint64 shownAt = 0;
    qint64 toldAt = 0;
    std::size_t shown = 0;
    const bool opened = files::ListFolder(folder, [&](files::FolderEntry&& found) {
        TEntry entry;
        entry.Name = std::move(found.Name);
        entry.Modified = local.Of(found.Modified);
        entry.Size = found.Size;
        entry.Kind = found.Folder ? (found.Link ? TKind::FolderLink : TKind::Folder) : (found.Link ? TKind::FileLink : TKind::File);
        if (found.Folder)
            entry.Type = folderType;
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
        return !stop.stop_requested();
    });
    // A folder that may not be read is a folder all the same, listing nothing.
    listing.Found = opened || QFileInfo(folder).isDir();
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
