// Looks at the disk on threads of their own, for a window that never waits on a disk.
#include "ui/dialog/DiskLook.h"

#include "files/disk/Files.h"
#include "files/disk/Homes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <mutex>
#include <thread>

namespace novenar::ui {

// Shared by a look's thread and the window: the thread hands its answer over only while the
// window still wants it, under the lock, so the window never has to wait for the thread.
struct TLooks::Hook {
    std::mutex Lock;
    TLooks* Owner = nullptr;  // null once the answer is no longer wanted
};

TLooks::~TLooks()
{
    Forget();
}

void TLooks::Start(std::function<std::function<void()>()> look)
{
    auto hook = std::make_shared<Hook>();
    hook->Owner = this;
    Hooks.push_back(hook);
    ++Waiting;
    std::thread([hook, look = std::move(look)] {
        files::NameThisThread("novenar-look");
        std::function<void()> answer = look();
        const std::lock_guard lock(hook->Lock);
        if (!hook->Owner)
            return;
        QMetaObject::invokeMethod(
            hook->Owner,
            [hook, answer = std::move(answer)] {
                TLooks* owner = hook->Owner;  // the window's thread is the only one to clear it now
                if (!owner)
                    return;
                {
                    const std::lock_guard lock(hook->Lock);
                    hook->Owner = nullptr;
                }
                std::erase(owner->Hooks, hook);
                --owner->Waiting;
                answer();
            },
            Qt::QueuedConnection);
    }).detach();
}

void TLooks::Forget()
{
    for (const std::shared_ptr<Hook>& hook : Hooks) {
        const std::lock_guard lock(hook->Lock);
        hook->Owner = nullptr;
    }
    Hooks.clear();
    Waiting = 0;
}

bool LookAtFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // The same walk as Qt's file-info thread: a mount point or a link that stalls is met here.
    QDirIterator entries(folder, QDir::AllEntries | QDir::System | QDir::Hidden);
    while (entries.hasNext()) {
        QFileInfo entry = entries.nextFileInfo();
        entry.stat();
    }
    return true;
}

namespace {

// Qt's dialog: "~" and "~/..." are the user's home folder, "~name/..." that user's.
QString ExpandTilde(const QString& name, bool mayAskTheSystem)
{
#ifdef Q_OS_UNIX
    if (!name.startsWith(u'~'))
        return name;
    qsizetype separator = name.indexOf(u'/');
    if (separator < 0)
        separator = name.size();
    if (separator == 1)
        return QDir::homePath() + name.mid(1);
    if (!mayAskTheSystem)
        return name;
    const QString home = files::HomeFolderOf(name.mid(1, separator - 1));
    return home.isEmpty() ? name : home + name.mid(separator);
#else
    Q_UNUSED(mayAskTheSystem);
    return name;
#endif
}

bool NeedsSuffix(const QString& path, const QString& suffix)
{
    return !suffix.isEmpty() && !QFileInfo(path).fileName().contains(u'.');
}

}  // namespace

TTypedName ReadTypedName(const QString& folder, const QString& typed, const QString& suffix)
{
    TTypedName name;
    const QString path = QDir(folder).absoluteFilePath(ExpandTilde(QDir::fromNativeSeparators(typed), false));
    name.Path = NeedsSuffix(path, suffix) ? path + u'.' + suffix : path;
    return name;
}

TTypedName LookAtTypedName(const QString& folder, const QString& typed, const QString& suffix)
{
    TTypedName name;
    const QString asTyped = QDir::fromNativeSeparators(typed);
    const QDir in(folder);
    // A file that is really called "~something" in the folder wins over a home folder.
    const QString expanded = QFileInfo::exists(in.absoluteFilePath(asTyped)) ? asTyped : ExpandTilde(asTyped, true);
    name.Path = in.absoluteFilePath(expanded);
    name.Folder = QFileInfo(name.Path).isDir();
    if (!name.Folder && NeedsSuffix(name.Path, suffix)) {
        name.Path += u'.' + suffix;
        name.Folder = QFileInfo(name.Path).isDir();
    }
    name.Exists = QFileInfo::exists(name.Path);
    return name;
}

}  // namespace novenar::ui
