// Looks at the disk on threads of their own, for a window that never waits on a disk.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace novenar::ui {

// Runs looks at the disk beside the window's thread and hands each answer back to it by a
// queued call. A look that never ends (a share whose server stopped) keeps only its own
// thread; its answer, if it ever comes, is dropped once Forget() was called or this is gone.
class TLooks final : public QObject {
public:
    using QObject::QObject;
    ~TLooks() override;

    // Runs `look` on a thread of its own, then `answer` with its result on this object's thread.
    template <typename Result>
    void Run(std::function<Result()> look, std::function<void(const Result&)> answer)
    {
        Start([look = std::move(look), answer = std::move(answer)]() -> std::function<void()> {
            return [result = look(), answer] { answer(result); };
        });
    }

    // Drops every answer not given yet.
    void Forget();
    // True while an answer is still to come.
    bool Pending() const { return Waiting > 0; }

private:
    struct Hook;
    void Start(std::function<std::function<void()>()> look);

    std::vector<std::shared_ptr<Hook>> Hooks;
    int Waiting = 0;
};

// Looks at `folder` as Qt's file list will when it shows it: the folder, then every entry's
// state, links followed. Once this has answered, Qt's own calls for it find a disk that answers.
// True when it is a folder.
bool LookAtFolder(const QString& folder);

// The file a name typed in a file dialog names, by the dialog's rules: relative to `folder`,
// "~" for a home folder, and `suffix` added to a name without a full stop that names no folder.
struct TTypedName {
    QString Path;
    bool Exists = false;
    bool Folder = false;  // the name is a folder's: the dialog goes there
};

// Reads only the name: what the disk would add (which name is a folder) is left out.
TTypedName ReadTypedName(const QString& folder, const QString& typed, const QString& suffix);
// Asks the disk as well, and follows a folder as the dialog does.
TTypedName LookAtTypedName(const QString& folder, const QString& typed, const QString& suffix);

}  // namespace novenar::ui
