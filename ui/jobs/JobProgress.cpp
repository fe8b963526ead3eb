// A disk job's progress dialog, after half a second, counting the bytes read.
#include "ui/jobs/JobProgress.h"

#include "ui/text/AppTitle.h"
#include "ui/text/Language.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>
#include <limits>

namespace novenar::ui {

namespace {

constexpr int DialogDelayMs = 500;
constexpr int RefreshMs = 100;
constexpr int NameWidthInCharacters = 40;

}  // namespace

TJobProgress::TJobProgress(QWidget* window, std::function<void()> cancel, std::function<void(const QString&)> tell)
    : Window(window), Cancel(std::move(cancel)), Teller(std::move(tell))
{
    Delay.setSingleShot(true);
    Delay.setInterval(DialogDelayMs);
    connect(&Delay, &QTimer::timeout, this, &TJobProgress::Show);
    Refresher.setInterval(RefreshMs);
    connect(&Refresher, &QTimer::timeout, this, &TJobProgress::Refresh);
    Telling.setInterval(TellEveryMs);
    connect(&Telling, &QTimer::timeout, this, &TJobProgress::Tell);
}

void TJobProgress::Begin(const TJobKind& kind, const QString& name, std::shared_ptr<const files::ReadProgress> progress)
{
    Kind = kind;
    Name = name;
    Counts = std::move(progress);
    Delay.start();
}

void TJobProgress::End()
{
    Delay.stop();
    Refresher.stop();
    Telling.stop();
    Counts.reset();
    if (Dialog) {
        // Cancel may come from the dialog's own button, inside its signal.
        Dialog->hide();
        Dialog->deleteLater();
    }
}

void TJobProgress::Show()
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
    connect(dialog, &QProgressDialog::canceled, this, [this] { Cancel(); });
    connect(dialog, &QDialog::rejected, this, [this] { Cancel(); });
    Refresh();
    dialog->show();
    Refresher.start();
    // The dialog itself is heard as it shows.
    Telling.start();
}

// Only while the program is the one in use: a reader speaks a notification of a program in
// the background too.
void TJobProgress::Tell()
{
    if (!Dialog || !Teller || !QApplication::activeWindow())
        return;
    Teller(State.endsWith(u'…') ? State : State + u'.');
}

void TJobProgress::Refresh()
{
    if (!Dialog || !Counts)
        return;
    QProgressDialog& dialog = *Dialog;
    // A long name would stretch the dialog past the screen.
    const QString shown = dialog.fontMetrics().elidedText(
        Name, Qt::ElideMiddle, NameWidthInCharacters * dialog.fontMetrics().averageCharWidth());
    const std::int64_t size = Counts->Size;
    if (size < 0 || Kind.Counted.isEmpty()) {
        State = QStringLiteral("Ожидание ответа от диска…");
        dialog.setLabelText(Kind.Doing.arg(shown) + u'\n' + State);
        dialog.setRange(0, 0);  // a bar that moves without counting
        return;
    }
    const std::int64_t done = Counts->BytesRead;
    // A file may grow while it is read.
    const std::int64_t total = std::max(size, done);
    State = Kind.Counted.arg(DataSize(done), DataSize(total));
    dialog.setLabelText(Kind.Doing.arg(shown) + u'\n' + State);
    // The bar counts in ints: big files are counted in units of a power of two bytes.
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    dialog.setRange(0, static_cast<int>(total >> shift));
    dialog.setValue(static_cast<int>(done >> shift));
}

}  // namespace novenar::ui
