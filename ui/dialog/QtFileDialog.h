// Qt's own file dialog, rewired so that the window's thread never waits on the disk.
#pragma once

#include "ui/dialog/DiskLook.h"

#include <QFileDialog>
#include <QFileIconProvider>

class QComboBox;
class QDialogButtonBox;
class QFileSystemModel;
class QLineEdit;
class QListView;
class QToolButton;
class QTreeView;

namespace novenar::ui {

// Qt's widget dialog with every call of its own that could wait on the disk on the window's
// thread removed or moved beside it. There is no completer, and the Open or Save button is
// judged on the typed text alone. A folder is looked at on another thread before Qt is told to
// go there, so Qt's own calls for it meet a disk that has just answered; while the look is
// under way the dialog stays free, and a later command or closing the dialog drops it. A typed
// name is looked at the same way, then taken as it stands; new folders, renames, deletions and
// moves run on another thread. What is left to Qt is listed in the README.
//
// Qt's file-info thread may be stuck in a folder that stopped answering, and the dialog's
// destructor waits for it: such a dialog is kept for the program's whole run, never destroyed.
class TQtFileDialog final : public QFileDialog {
    Q_OBJECT

public:
    // A new dialog showing `folder`. That folder and the home folder, which Qt puts in the side
    // bar as the dialog is made, must have answered a look just before.
    static TQtFileDialog* Make(QFileDialog::AcceptMode mode, const QString& folder);

    // The folder that any of these dialogs was last in, the working folder at first: where
    // the next one opens, as with Qt's own dialogs.
    static QString& LastFolder();

    // Shows `folder`, which has answered a look just before, as a new dialog would, with no
    // way back or forward.
    void Start(const QString& folder);

    // Goes to `folder` once a look shows it answering; "" is the computer.
    void GoTo(const QString& folder);

    // The file named by the accepted name, with the suffix added.
    QString Chosen() const { return ChosenPath; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void GoToPlace(const QUrl& place);

private:
    TQtFileDialog(QFileDialog::AcceptMode mode, const QString& folder);
    void Rewire();
    void Activated(const QModelIndex& index);
    void GoTo(const QString& folder, int step, bool sayIfMissing);
    void Arrive(const QString& folder, int step);
    void RootChanged(const QString& folder);
    void ShowHistory();
    void GoUp();
    void Step(int by);
    void GoToTyped(const QString& typed);
    void MakeFolder();
    void DeleteSelected();
    void SelectionChanged();
    void UpdateOkButton();
    void ShowWaiting();
    QString SelectedFolder() const;
    QString Folder() const;

    // Icons and types of files from what Qt's own thread read and the names, never the disk:
    // Qt's own provider asks the desktop's theme and the MIME database, which read the file.
    class TIcons final : public QFileIconProvider {
    public:
        QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
        QIcon icon(const QFileInfo& info) const override;
        QString type(const QFileInfo& info) const override;
    };

    TIcons Icons;
    TLooks Looks{this};
    int Request = 0;  // the latest navigation or accept: an older answer is dropped
    bool Deciding = false;
    QString ChosenPath;
    QStringList Visited;  // the folders gone through, for Back and Forward
    int At = -1;
    int Stepping = -1;  // where Back or Forward is taking the dialog

    QFileSystemModel* Files = nullptr;
    QLineEdit* Edit = nullptr;
    QListView* List = nullptr;
    QTreeView* Tree = nullptr;
    QListView* SideBar = nullptr;
    QComboBox* LookIn = nullptr;
    QDialogButtonBox* Buttons = nullptr;
    QToolButton* BackButton = nullptr;
    QToolButton* ForwardButton = nullptr;
};

}  // namespace novenar::ui
