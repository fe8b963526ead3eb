// Reads a puzzle file on a thread of its own, showing progress once it takes a while.
#include "BackgroundRead.h"

#include "AppTitle.h"
#include "files/disk/PuzzleDisk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <limits>
#include <memory>
#include <thread>

namespace novenar::ui {

namespace {

constexpr int DialogDelayMs = 500;
constexpr int PollMs = 20;

QString Megabytes(std::int64_t bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

std::unique_ptr<QProgressDialog> MakeDialog(QWidget* parent)
{
    auto dialog = std::make_unique<QProgressDialog>(parent);
    dialog->setObjectName(QStringLiteral("ReadProgress"));
    dialog->setWindowTitle(ApplicationTitle());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setCancelButtonText(QStringLiteral("Отмена"));
    dialog->setMinimumDuration(0);
    dialog->setAutoReset(false);
    return dialog;
}

void ShowProgress(QProgressDialog& dialog, const QString& name, std::int64_t done, std::int64_t size)
{
    // A file may grow while it is read, and some report no size at all.
    const std::int64_t total = std::max(size, done);
    dialog.setLabelText(QStringLiteral("Чтение файла «%1»\nПрочитано %2 из %3 МБ")
                            .arg(name, Megabytes(done), Megabytes(total)));
    // The bar counts in ints: big files are counted in units of a power of two bytes.
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    dialog.setMaximum(static_cast<int>(total >> shift));
    dialog.setValue(static_cast<int>(done >> shift));
}

}  // namespace

std::optional<files::Puzzle> ReadInBackground(QWidget* parent, const QString& path)
{
    // Looked at before anything is opened: opening a FIFO would block.
    const std::int64_t size = files::CheckFileToOpen(path);

    files::ReadProgress progress;
    files::Puzzle puzzle;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    std::jthread worker([&] {
        try {
            puzzle = files::ReadPuzzleFile(path, progress);
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true, std::memory_order_release);
    });
    // Whatever ends this function, the thread is told to stop before it is joined.
    struct StopOnExit {
        files::ReadProgress& Progress;
        ~StopOnExit() { Progress.Cancel = true; }
    } stopOnExit{progress};

    const QString name = QFileInfo(path).fileName();
    QElapsedTimer clock;
    clock.start();
    QTimer wakeUp;  // lets the loop below look at the thread even when nothing else happens
    wakeUp.start(PollMs);
    std::unique_ptr<QProgressDialog> dialog;
    QEventLoop::ProcessEventsFlags input = QEventLoop::ExcludeUserInputEvents;
    while (!finished.load(std::memory_order_acquire)) {
        QCoreApplication::processEvents(input | QEventLoop::WaitForMoreEvents);
        if (!dialog && !progress.Cancel && clock.elapsed() >= DialogDelayMs) {
            dialog = MakeDialog(parent);
            ShowProgress(*dialog, name, progress.BytesRead, size);
            dialog->show();
            input = QEventLoop::AllEvents;  // the modal dialog keeps input from the window
        }
        if (dialog && !progress.Cancel) {
            if (dialog->wasCanceled()) {
                progress.Cancel = true;
                dialog->hide();
                input = QEventLoop::ExcludeUserInputEvents;
            } else {
                ShowProgress(*dialog, name, progress.BytesRead, size);
            }
        }
    }
    worker.join();
    // Only the user sets Cancel before this point; a read that ended just as the user
    // cancelled it is cancelled all the same.
    if (progress.Cancel)
        return std::nullopt;
    if (failure)
        std::rethrow_exception(failure);
    return puzzle;
}

}  // namespace novenar::ui
