// Disk work on a thread of its own, showing progress once it takes a while.
#include "ui/jobs/DiskJob.h"

#include "ui/text/AppTitle.h"
#include "ui/text/Language.h"
#include "files/disk/Files.h"

#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace novenar::ui {

namespace {

constexpr int DialogDelayMs = 500;
constexpr int RefreshMs = 100;
constexpr int NameWidthInCharacters = 40;

}  // namespace

// What the job's thread owns, and hands over if the window is still waiting for it.
struct TDiskJob::TShared {
    files::ReadProgress Progress;
    std::mutex Lock;
    std::function<void()> Finish;  // takes the result on the window's thread, or throws the error
    std::function<void()> Wake;    // emptied once the window stops waiting
};

TDiskJob::TDiskJob(QWidget* window, std::function<void(bool)> busy, std::function<void(std::function<void()>)> deliver)
    : Window(window), Busy(std::move(busy)), Deliver(std::move(deliver))
{
    Delay.setSingleShot(true);
    Delay.setInterval(DialogDelayMs);
    connect(&Delay, &QTimer::timeout, this, &TDiskJob::ShowDialog);
    Refresh.setInterval(RefreshMs);
    connect(&Refresh, &QTimer::timeout, this, &TDiskJob::ShowProgress);
}

TDiskJob::~TDiskJob()
{
    if (Job) {
        const std::lock_guard lock(Job->Lock);
        Job->Wake = nullptr;
    }
    Stop.request_stop();
}

void TDiskJob::Launch(const TJobKind& kind, const QString& path, TWork work)
{
    auto job = std::make_shared<TShared>();
    job->Wake = [this, finished = std::weak_ptr<TShared>(job)] {
        QMetaObject::invokeMethod(this, [this, finished] { Finished(finished); }, Qt::QueuedConnection);
    };
    std::jthread worker([job, work = std::move(work), thread = kind.Thread](std::stop_token stop) {
        files::NameThisThread(thread);
        std::function<void()> finish;
        try {
            finish = work(stop, job->Progress);
        } catch (...) {
            finish = [failure = std::current_exception()] { std::rethrow_exception(failure); };
        }
        const std::lock_guard lock(job->Lock);
        job->Finish = std::move(finish);
        if (job->Wake)
            job->Wake();
    });
    // The window never waits for the thread to end: a stuck disk keeps only the thread.
    Stop = worker.get_stop_source();
    worker.detach();

    Job = std::move(job);
    Kind = kind;
    Name = QFileInfo(path).fileName();
    Busy(true);
    Delay.start();
}

// The job's thread is done: its result goes to the window, unless the job was cancelled
// meanwhile; the user's Cancel wins over a job that ended in the same moment.
void TDiskJob::Finished(const std::weak_ptr<TShared>& finished)
{
    const std::shared_ptr<TShared> job = finished.lock();
    if (!job || job != Job)
        return;
    std::function<void()> finish;
    {
        const std::lock_guard lock(job->Lock);
        finish = std::move(job->Finish);
        job->Wake = nullptr;
    }
    End();
    Deliver(std::move(finish));
}

void TDiskJob::Cancel()
{
    if (!Job)
        return;
    {
        const std::lock_guard lock(Job->Lock);
        Job->Wake = nullptr;
    }
    Stop.request_stop();
    End();
}

void TDiskJob::End()
{
    Job = nullptr;
    Delay.stop();
    Refresh.stop();
    if (Dialog) {
        // Cancel may come from the dialog's own button, inside its signal.
        Dialog->hide();
        Dialog->deleteLater();
    }
    Busy(false);
}

void TDiskJob::ShowDialog()
{
    auto* dialog = new QProgressDialog(Window);
    Dialog = dialog;
    dialog->setObjectName(QString::fromLatin1(Kind.Dialog));
    dialog->setWindowTitle(ApplicationTitle());
    // Not modal: a window blocked by a modal dialog could not be closed, and closing it is
    // how a user leaves a job that never ends. The window's menus and board are disabled.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setCancelButtonText(QStringLiteral("Отмена"));
    dialog->setMinimumDuration(0);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    // Escape reaches the dialog's own shortcut when it is the active window, and rejects the
    // dialog otherwise: either way it is a Cancel.
    connect(dialog, &QProgressDialog::canceled, this, &TDiskJob::Cancel);
    connect(dialog, &QDialog::rejected, this, &TDiskJob::Cancel);
    ShowProgress();
    dialog->show();
    Refresh.start();
}

void TDiskJob::ShowProgress()
{
    if (!Dialog || !Job)
        return;
    QProgressDialog& dialog = *Dialog;
    // A long name would stretch the dialog past the screen.
    const QString shown = dialog.fontMetrics().elidedText(
        Name, Qt::ElideMiddle, NameWidthInCharacters * dialog.fontMetrics().averageCharWidth());
    const std::int64_t size = Job->Progress.Size;
    if (size < 0 || Kind.Counted.isEmpty()) {
        dialog.setLabelText(Kind.Doing.arg(shown) + QStringLiteral("\nОжидание ответа от диска…"));
        dialog.setRange(0, 0);  // a bar that moves without counting
        return;
    }
    const std::int64_t done = Job->Progress.BytesRead;
    // A file may grow while it is read.
    const std::int64_t total = std::max(size, done);
    dialog.setLabelText(Kind.Doing.arg(shown) + u'\n' + Kind.Counted.arg(DataSize(done), DataSize(total)));
    // The bar counts in ints: big files are counted in units of a power of two bytes.
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    dialog.setRange(0, static_cast<int>(total >> shift));
    dialog.setValue(static_cast<int>(done >> shift));
}

}  // namespace novenar::ui
