// Folders on Unix: readdir and one fstatat for each entry. Qt's QDirIterator and QFileInfo take
// the same calls, but QFileInfo gives a file's time only in local time, asking for the time zone
// afresh each time, which more than doubled the look at a big folder.
#include "Folders.h"

#include <QFile>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace novenar::files {

bool ListFolder(const QString& folder, const std::function<bool(FolderEntry&&)>& each)
{
    int fd = -1;
    do
        fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    DIR* entries = fdopendir(fd);
    if (!entries) {
        close(fd);
        return false;
    }
    while (const dirent* entry = readdir(entries)) {
        if (entry->d_name[0] == '.')  // ".", "..", and the hidden ones
            continue;
        FolderEntry found;
        found.Link = entry->d_type == DT_LNK;
        struct stat status {};
        if (entry->d_type == DT_UNKNOWN && fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            found.Link = S_ISLNK(status.st_mode);
        if (fstatat(fd, entry->d_name, &status, 0) != 0)
            continue;  // a link that leads nowhere, or an entry gone meanwhile
        found.Folder = S_ISDIR(status.st_mode);
        if (!found.Folder && !S_ISREG(status.st_mode))
            continue;
        found.Name = QFile::decodeName(entry->d_name);
        found.Size = found.Folder ? 0 : static_cast<std::int64_t>(status.st_size);
        found.Modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
        if (!each(std::move(found)))
            break;
    }
    closedir(entries);
    return true;
}

}  // namespace novenar::files
