// The progress dialog of a disk job: shown once the job takes a while, closed when it ends.
#pragma once

#include "files/disk/PuzzleDisk.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace novenar::ui {

// What a kind of job is called, and what its progress dialog says.
struct TJobKind {
    const char* Thread;  // the working thread's name, 15 bytes at most
    const char* Dialog;  // the progress dialog's object name
    QString Doing;       // "Чтение файла «%1»", %1 the file's name
    QString Counted;     // "Прочитано %1 из %2", once the file's size is known; empty if never
    bool Lasting = false;  // finished even when the window closes: a save the user asked for
};

// A job's progress, apart from the job's life: the job tells it when it begins and ends, and
// it tells the job of a Cancel.
class TJobProgress final : public QObject {
public:
    // The dialog shows over `window`; `cancel` is called when the user cancels it. While it
    // shows, `tell` is given what it says of the job every TellEveryMs, for a screen reader to
    // speak: a reader speaks a progress bar's whole percents alone, and a wait not at all.
    TJobProgress(QWidget* window, std::function<void()> cancel, std::function<void(const QString&)> tell);

    static constexpr int TellEveryMs = 5000;

    // A job of `kind` on the file called `name` has begun: its dialog shows after a delay,
    // counting what `progress` says.
    void Begin(const TJobKind& kind, const QString& name, std::shared_ptr<const files::ReadProgress> progress);
    // The job is over: its dialog closes, or never shows.
    void End();

private:
    void Show();
    void Refresh();
    void Tell();

    QWidget* Window;
    std::function<void()> Cancel;
    std::function<void(const QString&)> Teller;
    QString State;  // what the dialog says of the job's progress, its second line
    TJobKind Kind;
    QString Name;
    std::shared_ptr<const files::ReadProgress> Counts;
    QPointer<QProgressDialog> Dialog;
    QTimer Delay;
    QTimer Refresher;
    QTimer Telling;
};

}  // namespace novenar::ui
