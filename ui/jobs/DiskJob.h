// Disk work as a job: a thread of its own, progress after a delay, Cancel, a result handed back.
#pragma once

#include "files/disk/PuzzleDisk.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

class QProgressDialog;
class QWidget;

namespace novenar::ui {

// What a kind of job is called, and what its progress dialog says.
struct TJobKind {
    const char* Thread;  // the working thread's name, 15 bytes at most
    const char* Dialog;  // the progress dialog's object name
    QString Doing;       // "Чтение файла «%1»", %1 the file's name
    QString Counted;     // "Прочитано %1 из %2", once the file's size is known; empty if never
};

// Runs one job at a time on a detached thread, so that a disk that never answers keeps only
// that thread: the window never waits for it, and the program ends without joining it.
class TDiskJob final : public QObject {
public:
    // The progress dialog shows over `window`. `busy` is told when a job starts and when it
    // ends or is cancelled; `deliver` runs, on the window's thread, what a finished job hands
    // back: a call that takes the result, or one that throws the job's error.
    TDiskJob(QWidget* window, std::function<void(bool)> busy, std::function<void(std::function<void()>)> deliver);
    ~TDiskJob() override;

    bool Running() const { return Job != nullptr; }

    // Runs work(stop, progress) for the file at `path` on its own thread, and later done(its
    // result) through `deliver`; a thrown error goes to `deliver` instead. Nothing is delivered
    // once the job is cancelled, whatever the thread is doing then. Only when none is running.
    template <typename Work, typename Done>
    void Start(const TJobKind& kind, const QString& path, Work work, Done done)
    {
        Launch(kind, path, [work = std::move(work), done = std::move(done)](std::stop_token stop,
                                                                            files::ReadProgress& progress) {
            using Result = std::invoke_result_t<Work&, std::stop_token, files::ReadProgress&>;
            if constexpr (std::is_void_v<Result>) {
                work(stop, progress);
                return std::function<void()>(done);
            } else {
                return std::function<void()>([done, result = work(stop, progress)] { done(result); });
            }
        });
    }

    // Drops the running job at once, as the dialog's Cancel does, and asks its thread to stop.
    void Cancel();

private:
    struct TShared;
    using TWork = std::function<std::function<void()>(std::stop_token, files::ReadProgress&)>;

    void Launch(const TJobKind& kind, const QString& path, TWork work);
    void Finished(const std::weak_ptr<TShared>& finished);
    void ShowDialog();
    void ShowProgress();
    void End();

    QWidget* Window;
    std::function<void(bool)> Busy;
    std::function<void(std::function<void()>)> Deliver;
    std::shared_ptr<TShared> Job;  // the running job's, shared with its thread
    std::stop_source Stop;
    TJobKind Kind;
    QString Name;  // the file's, without its folder
    QPointer<QProgressDialog> Dialog;
    QTimer Delay;
    QTimer Refresh;
};

}  // namespace novenar::ui
