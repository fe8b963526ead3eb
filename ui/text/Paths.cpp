// Paths as text: Qt's QDir would do the same, but its file half has no place on the window's side.
#include "ui/text/Paths.h"

#include <algorithm>

namespace novenar::ui {

namespace {

#ifdef Q_OS_WIN
constexpr bool Windows = true;
#else
constexpr bool Windows = false;
#endif

// The length of the root that starts `path` ("/", "C:/", "//server/share/"), 0 if none.
qsizetype RootLength(const QString& path)
{
    if (Windows && path.size() >= 3 && path[0].isLetter() && path[1] == u':' && path[2] == u'/')
        return 3;
    if (Windows && path.startsWith(QLatin1String("//"))) {
        const qsizetype share = path.indexOf(u'/', 2);
        const qsizetype end = share < 0 ? -1 : path.indexOf(u'/', share + 1);
        return end < 0 ? path.size() : end + 1;
    }
    return path.startsWith(u'/') ? 1 : 0;
}

}  // namespace

QString FileNameOf(const QString& path)
{
    qsizetype slash = path.lastIndexOf(u'/');
    if (Windows)
        slash = std::max(slash, path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

QString ParentOf(const QString& folder)
{
    QString path = folder;
    const qsizetype root = RootLength(path);
    if (path.size() <= root)
        return {};
    while (path.size() > root && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < root ? path.left(root) : path.left(std::max(slash, root));
}

QString PathIn(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString AsShown(const QString& path)
{
    return Windows ? QString(path).replace(u'/', u'\\') : path;
}

QString InSlashForm(const QString& path)
{
    return Windows ? QString(path).replace(u'\\', u'/') : path;
}

}  // namespace novenar::ui
