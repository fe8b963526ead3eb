// A file dialog as the window uses it: the folder and history kept for the run, nothing on disk.
#include "ui/dialog/FileDialog.h"

#include "ui/dialog/DiskLook.h"
#include "ui/dialog/FileDialogLook.h"
#include "ui/dialog/QtFileDialog.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace novenar::ui {

namespace {

// How long the folder a dialog opens in may take to answer before the home folder is shown.
constexpr int FolderWaitMs = 500;

// One dialog of each kind for the whole run, never destroyed: Qt's file-info thread may be
// stuck on a disk that stopped answering, and destroying a dialog waits for that thread.
TQtFileDialog*& Kept(QFileDialog::AcceptMode mode)
{
    static TQtFileDialog* kept[2] = {};
    return kept[mode == QFileDialog::AcceptSave ? 1 : 0];
}

}  // namespace

TFileDialog::TFileDialog(QObject* owner, const QString& name, QFileDialog::AcceptMode mode)
    : QObject(owner), AcceptMode(mode)
{
    setObjectName(name);
}

QString TFileDialog::Execute(QWidget* parent)
{
    return UsesQtsOwnDialog() ? ExecuteQtsOwn(parent) : ExecuteSystemsOwn(parent);
}

QString TFileDialog::ExecuteQtsOwn(QWidget* parent)
{
    // The last folder, the home folder and the side bar's places are looked at beside the
    // window first: Qt's dialog looks each up on the window's thread.
    const QString last = TQtFileDialog::LastFolder();
    const QString home = QDir::homePath();
    std::optional<bool> lastSeen, homeSeen;  // answered, and a folder
    std::optional<QList<QUrl>> places;
    TLooks looks;
    QEventLoop waiting;
    bool late = false;
    looks.Run<bool>([last] { return LookAtFolder(last); }, [&](const bool& folder) {
        lastSeen = folder;
        waiting.quit();
    });
    looks.Run<bool>([home] { return LookAtFolder(home); }, [&](const bool& folder) {
        homeSeen = folder;
        waiting.quit();
    });
    TQtFileDialog*& dialog = Kept(AcceptMode);
    looks.Run<QList<QUrl>>(UsualPlaces, [&](const QList<QUrl>& found) {
        places = found;
        if (dialog && dialog->isVisible())  // come late: shown at once
            ShowPlaces(*dialog, found);
        waiting.quit();
    });
    QTimer::singleShot(FolderWaitMs, &waiting, [&] {
        late = true;
        waiting.quit();
    });
    // A new dialog looks the home folder up as it is made: it waits for that folder's answer.
    const auto ready = [&] { return ((lastSeen && homeSeen && places) || late) && (dialog || homeSeen); };
    while (!ready() && parent->isVisible())
        waiting.exec();
    if (!parent->isVisible())
        return {};  // the window was closed meanwhile

    QString start;
    if (lastSeen.value_or(false))
        start = last;
    else if (homeSeen.value_or(false))
        start = home;
    else if (!dialog)
        start = QDir::rootPath();
    // else the computer, whose drives Qt's own thread lists

    if (!dialog)
        dialog = TQtFileDialog::Make(AcceptMode, start);
    dialog->setParent(parent, dialog->windowFlags());
    dialog->setAttribute(Qt::WA_Moved, false);  // centred over the window, as a new dialog is
    dialog->setObjectName(objectName());        // so the running dialog answers to the same name
    dialog->setDefaultSuffix(DefaultExt);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !ConfirmOverwrite);
    dialog->setHistory(History);
    dialog->Start(start);
    if (places)
        ShowPlaces(*dialog, *places);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    History = dialog->history();
    dialog->setParent(nullptr, dialog->windowFlags());  // never destroyed with the window
    return accepted ? dialog->Chosen() : QString();
}

QString TFileDialog::ExecuteSystemsOwn(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(objectName());
    dialog.setAcceptMode(AcceptMode);
    dialog.setFileMode(QFileDialog::AnyFile);  // a name that does not exist is the command's to report
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !ConfirmOverwrite);
    ChooseTheDialog(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace novenar::ui
