// The users' home folders, from the system's user database.
#include "Homes.h"

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace novenar::files {

QString HomeFolderOf(const QString& user)
{
#ifdef Q_OS_UNIX
    // Qt keeps its own lookup private to its file dialog.
    const QByteArray name = user.toLocal8Bit();
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_dir);
#else
    Q_UNUSED(user);
    return {};
#endif
}

}  // namespace novenar::files
