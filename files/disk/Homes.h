// The users' home folders, for a typed "~name".
#pragma once

#include <QString>

namespace novenar::files {

// The home folder of the user called `user`, empty when there is no such user or the system
// has no such notion (Windows). May wait on the system's user database, which can be remote.
QString HomeFolderOf(const QString& user);

}  // namespace novenar::files
