// The application's title, derived from the executable's name.
#include "ui/text/AppTitle.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace novenar::ui {

// Cuts and recases the path's last part as plain text; the overload without arguments passes in
// the running program's path.
QString ApplicationTitle(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    // Empty for a path ending in "/" or a name like ".novenar", cut at index 0.
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    return ApplicationTitle(QCoreApplication::applicationFilePath());
}

}  // namespace novenar::ui
