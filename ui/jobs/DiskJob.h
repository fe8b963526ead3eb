// Disk work as a job: a call off the window's thread, Cancel, a result handed back, and its progress.
#pragma once

#include "files/disk/PuzzleDisk.h"
#include "ui/jobs/Call.h"
#include "ui/jobs/JobProgress.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

class QWidget;

namespace novenar::ui {

// Runs one job at a time as a call of its own (see jobs::TCall): a disk that never answers
// keeps only that call's thread and the window never waits for it. The program ends without
// joining a read's or a cancelled save's; a save asked for ends before the program does. What
// the job has done so far is shown by its progress, a thing of its own.
class TDiskJob final : public QObject {
public:
    // The progress dialog shows over `window`. `busy` is told when a job starts and when it
    // ends or is cancelled; `deliver` runs, on the window's thread, what a finished job hands
    // back: a call that takes the result, or one that throws the job's error. `tell` is given
    // what the dialog says, every few seconds while it shows, for a screen reader.
    TDiskJob(QWidget* window, std::function<void(bool)> busy, std::function<void(const std::function<void()>&)> deliver,
             std::function<void(const QString&)> tell);

    bool Running() const { return Call.Waiting(); }

    // Runs work(stop, progress) for the file at `path` on its own thread, and later done(its
    // result) through `deliver`; a thrown error goes to `deliver` instead. Nothing is delivered
    // once the job is cancelled, whatever the thread is doing then; `cancelled` runs when the
    // user cancels it, as its dialog is dropped. Only when none is running.
    template <typename Work, typename Done>
    void Start(const TJobKind& kind, const QString& path, Work work, Done done, std::function<void()> cancelled = {})
    {
        Launch(kind, path, std::move(cancelled),
               [work = std::move(work), done = std::move(done)](std::stop_token stop, files::ReadProgress& progress) {
            using Result = std::invoke_result_t<Work&, std::stop_token, files::ReadProgress&>;
            if constexpr (std::is_void_v<Result>) {
                work(stop, progress);
                return std::function<void()>(done);
            } else {
                return std::function<void()>([done, result = work(stop, progress)] { done(result); });
            }
        });
    }

    // Drops the running job at once, as the progress dialog's Cancel does, and asks its thread
    // to stop.
    void Cancel();

    // The window is closing: a read is dropped, a save goes on with no dialog. Returns whether
    // the save is still running; `left` then runs once it ends, after its result (an error,
    // say) has been delivered.
    bool Leave(std::function<void()> left);

private:
    using TWork = std::function<std::function<void()>(std::stop_token, files::ReadProgress&)>;

    void Launch(const TJobKind& kind, const QString& path, std::function<void()> cancelled, TWork work);
    void End();
    // The user's Cancel, from the progress dialog.
    void CancelAsked();

    std::function<void(bool)> Busy;
    std::function<void(const std::function<void()>&)> Deliver;
    TJobProgress Progress;
    jobs::TCall Call;  // the running job's
    bool Lasting = false;  // the running job is a save asked for
    std::function<void()> Cancelled;  // the running job's, for the user's Cancel
    std::function<void()> Left;
};

}  // namespace novenar::ui
