// A folder's entries as the system lists them, for a file dialog's look at a folder.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace novenar::files {

// One entry of a folder: a file or a folder, or a link to one, as the link leads.
struct FolderEntry {
    QString Name;
    std::int64_t Size = 0;      // bytes, for a file
    std::int64_t Modified = 0;  // the last change, in ms since the epoch (UTC)
    bool Folder = false;
    bool Link = false;
};

// Lists `folder` with one look at each entry, as `ls -l` does: files, folders and links to them,
// links followed; hidden entries (a name with a leading full stop on Unix, the hidden attribute
// on Windows) and anything else (devices, sockets, FIFOs, links leading nowhere) left out.
// Calls `each` with each entry, in the system's order, while it returns true. False when
// `folder` is no folder that could be opened. May wait on the disk as long as it takes.
// On Windows one call gives every entry as the folder itself records it: a link's own size and
// time, and a link leading nowhere listed all the same.
bool ListFolder(const QString& folder, const std::function<bool(FolderEntry&&)>& each);

}  // namespace novenar::files
