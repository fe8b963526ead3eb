// Reads a puzzle file on a thread of its own, showing progress once it takes a while.
#include "BackgroundRead.h"

#include "AppTitle.h"
#include "files/disk/Files.h"
#include "files/disk/PuzzleDisk.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace novenar::ui {

namespace {

constexpr int DialogDelayMs = 500;
constexpr int RefreshMs = 100;
constexpr int NameWidthInCharacters = 40;

// What the reading thread owns, and hands over if the window is still waiting for it.
struct ReadJob {
    files::ReadProgress Progress;
    std::mutex Lock;
    bool Done = false;
    files::Puzzle Puzzle;
    std::exception_ptr Failure;
    std::function<void()> Wake;  // emptied once the window stops waiting
};

// Keeps the window's input from piling up while it waits: clicks and keys are dropped, as a
// modal dialog's owner drops them, except the progress dialog's own. A close request still
// reaches the window, which cancels the read.
class TInputDropper final : public QObject {
public:
    TInputDropper() { qApp->installEventFilter(this); }
    ~TInputDropper() override { qApp->removeEventFilter(this); }

    // Lets the progress dialog, once it shows, take its own input.
    void Allow(QWidget* dialog) { Allowed = dialog; }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (!IsInput(event->type()))
            return false;
        if (!Allowed)
            return true;
        if (auto* widget = qobject_cast<QWidget*>(target))
            return widget->window() != Allowed;
        if (auto* window = qobject_cast<QWindow*>(target))
            return window != Allowed->windowHandle();
        return true;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
        }
    }

    QPointer<QWidget> Allowed;
};

QString Megabytes(std::int64_t bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

std::unique_ptr<QProgressDialog> MakeDialog(QWidget* parent)
{
    auto dialog = std::make_unique<QProgressDialog>(parent);
    dialog->setObjectName(QStringLiteral("ReadProgress"));
    dialog->setWindowTitle(ApplicationTitle());
    // Not modal: a window blocked by a modal dialog could not be closed, and closing it is
    // how a user leaves a read that never ends. Its input is dropped meanwhile.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setCancelButtonText(QStringLiteral("Отмена"));
    dialog->setMinimumDuration(0);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    return dialog;
}

void ShowProgress(QProgressDialog& dialog, const QString& name, std::int64_t done, std::int64_t size)
{
    // A file may grow while it is read.
    const std::int64_t total = std::max(size, done);
    // A long name would stretch the dialog past the screen.
    const QString shown = dialog.fontMetrics().elidedText(
        name, Qt::ElideMiddle, NameWidthInCharacters * dialog.fontMetrics().averageCharWidth());
    dialog.setLabelText(QStringLiteral("Чтение файла «%1»\nПрочитано %2 из %3 МБ")
                            .arg(shown, Megabytes(done), Megabytes(total)));
    // The bar counts in ints: big files are counted in units of a power of two bytes.
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    dialog.setMaximum(static_cast<int>(total >> shift));
    dialog.setValue(static_cast<int>(done >> shift));
}

}  // namespace

std::optional<files::Puzzle> TBackgroundRead::Run(QWidget* parent, const QString& path)
{
    QEventLoop loop;
    auto job = std::make_shared<ReadJob>();
    job->Wake = [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); };
    std::jthread worker([job, path](std::stop_token stop) {
        files::NameThisThread("novenar-read");
        files::Puzzle puzzle;
        std::exception_ptr failure;
        try {
            puzzle = files::ReadPuzzleFile(path, job->Progress, stop);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(job->Lock);
        job->Done = true;
        job->Puzzle = puzzle;
        job->Failure = failure;
        if (job->Wake)
            job->Wake();
    });
    // The window never waits for the thread to end: a stuck disk keeps only the thread.
    std::stop_source stop = worker.get_stop_source();
    worker.detach();

    const QScopedValueRollback<QEventLoop*> waiting(Waiting, &loop);
    Cancelled = false;
    TInputDropper dropper;
    std::unique_ptr<QProgressDialog> dialog;
    const QString name = QFileInfo(path).fileName();
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
        if (dialog)
            ShowProgress(*dialog, name, job->Progress.BytesRead, job->Progress.Size);
    });
    QTimer::singleShot(DialogDelayMs, &loop, [&] {
        dialog = MakeDialog(parent);
        ShowProgress(*dialog, name, job->Progress.BytesRead, job->Progress.Size);
        QObject::connect(dialog.get(), &QProgressDialog::canceled, &loop, [this] { Cancel(); });
        dropper.Allow(dialog.get());
        dialog->show();
        refresh.start(RefreshMs);
    });
    loop.exec();

    const std::lock_guard lock(job->Lock);
    job->Wake = nullptr;
    // The user's Cancel wins over a read that ended in the same moment.
    if (Cancelled || !job->Done) {
        stop.request_stop();
        return std::nullopt;
    }
    if (job->Failure)
        std::rethrow_exception(job->Failure);
    return job->Puzzle;
}

void TBackgroundRead::Cancel()
{
    if (!Waiting)
        return;
    Cancelled = true;
    Waiting->quit();
}

}  // namespace novenar::ui
