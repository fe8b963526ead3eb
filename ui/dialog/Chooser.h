// The program's own file dialog: made of plain widgets, it never waits on the disk.
#pragma once

#include "ui/dialog/disk/Looks.h"
#include "ui/jobs/Call.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeView;

namespace novenar::ui {
class TAnnouncer;
}

namespace novenar::dialog {

class TFileList;
class TFolderModel;

// File > Open's or File > Save as's dialog: a modal dialog with the folder's path, Back,
// Forward, Up and, in Save as, a new folder; the usual places at the side; the folder's list
// (name, size, type, last change, sortable, folders first, hidden files left out); the name
// typed, which Enter accepts; and Qt's own words for all of it, as its own dialog had them.
//
// The window's thread never looks at the disk: every look (a folder's entries, a typed name,
// the places, the working folder, a new folder) is a call of its own (jobs::TCall) that
// answers by a queued call. The dialog shows at once and stays free meanwhile, with a busy
// pointer; a look that has heard nothing from the disk for half a second says so, and waits
// on, however long the disk takes. Going elsewhere, typing another name or closing the dialog
// drops the looks it made, so that a late answer changes nothing.
class TChooser final : public QDialog {
    Q_OBJECT

public:
    enum class TMode { Open, Save };

    // `recent` are the folders to choose from in the path's list, kept by the caller for the
    // run; `disk` makes the looks.
    TChooser(TMode mode, QWidget* parent, const QStringList& recent = {}, TDisk disk = TheDisk());
    ~TChooser() override;

    // Added to a name typed without a full stop that names no folder: "txt" in Save as.
    void SetSuffix(const QString& suffix) { Suffix = suffix; }
    // The file named by the accepted name, the suffix added.
    QString Chosen() const { return ChosenPath; }
    // The folders gone through, most recent first, for the next dialog's path list.
    const QStringList& Recent() const { return RecentFolders; }

    // The folder shown, "" being the computer; empty too until the first folder is known.
    QString Folder() const { return Current; }
    // The dialog is waiting for the disk (or for a sort of what it said).
    bool Busy() const;
    // The folder's listing is whole and shown, and the dialog waits for nothing.
    bool Listed() const { return WholeList && !Busy(); }
    // Goes to `folder` ("" the computer): shown at once, listed by a look.
    void GoTo(const QString& folder);

    // The dialog's parts.
    QLineEdit* NameEdit() const { return Name; }
    QTreeView* List() const;
    TFolderModel* Model() const { return Entries; }
    QListWidget* Places() const { return Side; }
    QComboBox* PathBox() const { return Path; }
    QToolButton* BackButton() const { return Back; }
    QToolButton* ForwardButton() const { return Forward; }
    QToolButton* UpButton() const { return Up; }
    QToolButton* NewFolderButton() const { return NewFolder; }  // Save as's only
    QPushButton* AcceptButton() const { return Accept; }
    QLabel* WaitingSign() const { return Waiting; }

    // The folder any of these dialogs was last in: where the next one opens. None at first, for
    // the working folder.
    static std::optional<QString>& LastFolder();

    void accept() override;
    void done(int result) override;

signals:
    // A folder's listing is whole and shown.
    void FolderListed(const QString& folder);
    // A look has heard from the disk.
    void DiskAnswered();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void LookAtPlaces();
    void ShowRecent();
    void ShowPlaces();
    void Start();
    // Shows `folder` (a copy: it empties the list, and may be one of its names) and lists it.
    // Going there on its own, the dialog keeps the look at a name the user gave.
    void Visit(QString folder, bool record, bool byUser = true);
    void Whole(TListing listing);
    void Sort(TEntries entries, bool whole);
    void Sorted(TEntries entries, int column, Qt::SortOrder order, bool whole);
    void Missing();
    void GoUp();
    void Step(int by);
    void GoToTyped(const QString& typed);
    void Activated(const QModelIndex& index);
    void SelectionChanged();
    void UpdateAcceptButton();
    void AskTypes(const QStringList& names);
    void BeginNewFolder();
    void MakeFolder(const QString& name);
    void Heard();
    bool WaitsOnTheDisk() const;
    void UpdateBusy();
    void Notice();
    QString SelectedFolder() const;
    QString Announcement() const;

    TMode Mode;
    TDisk Disk;
    QString Suffix;
    QString ChosenPath;
    QStringList RecentFolders;

    QComboBox* Path = nullptr;
    QToolButton* Back = nullptr;
    QToolButton* Forward = nullptr;
    QToolButton* Up = nullptr;
    QToolButton* NewFolder = nullptr;
    QSplitter* Splitter = nullptr;
    QListWidget* Side = nullptr;
    TFileList* Files = nullptr;
    QLabel* Waiting = nullptr;
    QLineEdit* Name = nullptr;
    QComboBox* Types = nullptr;
    QDialogButtonBox* Buttons = nullptr;
    QPushButton* Accept = nullptr;
    QString AcceptText;
    TFolderModel* Entries = nullptr;
    ui::TAnnouncer* Announcer = nullptr;

    QString Current;
    bool Located = false;    // Current is known
    bool WholeList = false;  // Current's listing is whole and shown
    QStringList Visited;     // for Back and Forward
    int At = -1;
    std::optional<TEntries> SoFar;  // listed so far, to sort once the sort under way is done
    int SortColumn = 0;
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
    QString ToSelect;  // a folder just made, to select once listed
    QString PlaceFolders[4];  // as the looks found them, "" for none (yet)
    QTimer Silence;    // the time since the disk last answered a look

    jobs::TCall Starting;  // the working folder
    jobs::TCall Listing;
    jobs::TCall Sorting;
    jobs::TCall Deciding;  // a typed name
    jobs::TCall Making;    // a new folder
    jobs::TCall Typing;    // the types of the files shown
    QStringList ToType;    // the next to ask for
    jobs::TCall PlaceLooks[4];
};

}  // namespace novenar::dialog
