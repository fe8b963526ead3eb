// Disk work on a call of its own, its progress shown beside it.
#include "ui/jobs/DiskJob.h"

#include "ui/text/Paths.h"

#include <exception>
#include <utility>

namespace novenar::ui {

TDiskJob::TDiskJob(QWidget* window, std::function<void(bool)> busy, std::function<void(const std::function<void()>&)> deliver,
                   std::function<void(const QString&)> tell)
    : Busy(std::move(busy)), Deliver(std::move(deliver)), Progress(window, [this] { CancelAsked(); }, std::move(tell))
{
}

void TDiskJob::Launch(const TJobKind& kind, const QString& path, std::function<void()> cancelled, TWork work)
{
    Cancelled = std::move(cancelled);
    auto progress = std::make_shared<files::ReadProgress>();
    Call = jobs::Start(
        this, kind.Thread,
        [work = std::move(work), progress](std::stop_token stop) -> std::function<void()> {
            try {
                return work(stop, *progress);
            } catch (...) {
                return [failure = std::current_exception()] { std::rethrow_exception(failure); };
            }
        },
        // The user's Cancel wins over a job that ended in the same moment: a dropped call answers nothing.
        [this](const std::function<void()>& finish) {
            End();
            Deliver(finish);
            if (Left)  // after the result, whose message box would close with the program
                std::exchange(Left, nullptr)();
        });
    Lasting = kind.Lasting;
    Busy(true);
    Progress.Begin(kind, FileNameOf(path), std::move(progress));
}

void TDiskJob::Cancel()
{
    if (!Call.Waiting())
        return;
    Call.Drop();
    End();
}

// Before the job is dropped: a save's Cancel asks the save whether it already began to change the file.
void TDiskJob::CancelAsked()
{
    if (!Call.Waiting())
        return;
    const std::function<void()> cancelled = std::exchange(Cancelled, nullptr);
    if (cancelled)
        cancelled();
    Cancel();
}

bool TDiskJob::Leave(std::function<void()> left)
{
    if (!Lasting)
        Cancel();
    // Nothing more shows: the save's dialog, and with it its Cancel, goes with the window.
    Progress.End();
    if (!Call.Waiting())
        return false;
    Left = std::move(left);
    return true;
}

void TDiskJob::End()
{
    Cancelled = nullptr;
    Progress.End();
    Busy(false);
}

}  // namespace novenar::ui
