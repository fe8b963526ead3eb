// The file dialog's looks at the disk. Each may wait on a disk that stopped answering, so each
// runs on a call of its own (ui/jobs), never on the window's thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

namespace novenar::dialog {

// What an entry of a folder is, for its icon and where it sorts.
enum class TKind : std::uint8_t { Folder, FolderLink, File, FileLink, Drive };

inline bool IsFolder(TKind kind)
{
    return kind == TKind::Folder || kind == TKind::FolderLink || kind == TKind::Drive;
}

// One entry of a folder as the list shows it.
struct TEntry {
    QString Name;           // a drive's whole path
    QString Type;           // "Папка", or the file's type as its name tells it; null until asked
    std::int64_t Size = 0;  // bytes, for a file
    std::int64_t Modified = 0;  // the last change, local time, in ms since the epoch
    TKind Kind = TKind::File;
};

using TEntries = std::vector<TEntry>;

// What a folder's look found.
struct TListing {
    bool Found = false;  // a folder: an empty or unreadable one lists nothing
    TEntries Entries;    // in the disk's order, hidden ones left out
};

// The file that a name typed in a file dialog stands for.
struct TTypedName {
    QString Path;
    bool Folder = false;  // the name is a folder's: the dialog goes there
};

// The user's usual folders, at the dialog's side.
enum class TPlace { Home, Desktop, Documents, Downloads };

// Every look the dialog makes, as one value, so that tests can put a disk of their own in its
// place. Each is called on a call's thread.
struct TDisk {
    // Lists `folder`, "" being the computer (its drives). Each entry is looked at as `ls -l`
    // looks at it, links followed. While it lists, it calls `going` every quarter of a second
    // that it got on, with null, or with everything listed so far, to be shown: now and then,
    // less often as the folder proves big. Ends early, with what it has, once `stop` is requested.
    std::function<TListing(const QString& folder, std::stop_token stop, const std::function<void(const TEntries* sofar)>& going)>
        List;
    // The file `typed` names by a file dialog's rules: relative to `folder` ("" is the computer,
    // whose names are the root folder's; a null one the working folder), "~" and "~name" the
    // home folders (Unix), and `suffix` added to a name without a full stop that names no folder.
    std::function<TTypedName(const QString& folder, const QString& typed, const QString& suffix)> LookAtName;
    // The folder `place` is, or "" when it is missing or no place of its own (a usual folder
    // the user turned off is the home folder again).
    std::function<QString(TPlace place)> LookAtPlace;
    // The program's working folder: where the first dialog opens.
    std::function<QString()> WorkingFolder;
    // Makes the folder `name` in `folder`; whether it was made.
    std::function<bool(const QString& folder, const QString& name)> MakeFolder;
    // The types of files called `names`, as their names tell them. Asks the MIME database,
    // which reads its own files (never the files named): slow for some names, so asked only
    // for the entries shown.
    std::function<QStringList(const QStringList& names)> TypesOf;
};

// The real disk.
TDisk TheDisk();

}  // namespace novenar::dialog
