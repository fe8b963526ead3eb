// The program's own file dialog: plain widgets, and every look at the disk a call of its own.
#include "ui/dialog/Chooser.h"

#include "ui/access/Announcer.h"
#include "ui/dialog/FolderModel.h"
#include "ui/text/Paths.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace novenar::dialog {

namespace {

// How long a look may hear nothing from the disk before the dialog says that it waits.
constexpr int SilenceMs = 500;
// How many folders the path's list offers.
constexpr qsizetype RecentKept = 20;

// Qt's own file dialog's words, in its own translation.
QString QtSays(const char* text)
{
    return QCoreApplication::translate("QFileDialog", text);
}

QString ComputerName()
{
    return QCoreApplication::translate("QFileSystemModel", "Computer");
}

const QString WaitText = QStringLiteral("Ожидание ответа от диска…");

// The types of the files among `entries` that have none yet, for a sort by type.
void FillTypes(TEntries& entries, const TDisk& disk)
{
    QStringList names;
    for (const TEntry& entry : entries)
        if (entry.Type.isNull() && !IsFolder(entry.Kind))
            names << entry.Name;
    const QStringList types = disk.TypesOf(names);
    qsizetype next = 0;
    for (TEntry& entry : entries)
        if (entry.Type.isNull() && !IsFolder(entry.Kind) && next < types.size())
            entry.Type = types[next++];
}

// The dialog as screen readers see it, its notifications among its children.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* chooser = qobject_cast<TChooser*>(object))
        return new ui::TAnnouncingWindowAccessible(chooser, QAccessible::Dialog);
    return nullptr;
}

}  // namespace

// The folder's list: Enter or a double click goes into a folder or takes a file (activated),
// Backspace goes up. Enter stops here, so that the dialog's default button takes none.
class TFileList final : public QTreeView {
public:
    using QTreeView::QTreeView;

    std::function<void()> GoUp;

    // Tells a screen reader that the current entry has the focus, so that it reads it out.
    void AnnounceCurrent()
    {
        const QModelIndex current = currentIndex();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
        QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
        QAccessibleInterface* cell = table && current.isValid() ? table->cellAt(current.row(), current.column()) : nullptr;
        if (!hasFocus() || !cell)
            return;
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(list->indexOfChild(cell));
        QAccessible::updateAccessibility(&event);
    }

protected:
    // Qt tells of the entry that becomes current as the list takes the focus, then of the list
    // itself, which a reader then reads instead: the entry is told of again once that is done.
    void focusInEvent(QFocusEvent* event) override
    {
        QTreeView::focusInEvent(event);
        if (QAccessible::isActive())
            QMetaObject::invokeMethod(this, [this] { AnnounceCurrent(); }, Qt::QueuedConnection);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (state() != EditingState && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            if (currentIndex().isValid())
                emit activated(currentIndex());
            event->accept();
            return;
        }
        if (state() != EditingState && event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
            GoUp();
            event->accept();
            return;
        }
        QTreeView::keyPressEvent(event);
    }
};

TChooser::TChooser(TMode mode, QWidget* parent, const QStringList& recent, TDisk disk)
    : QDialog(parent), Mode(mode), Disk(std::move(disk)), RecentFolders(recent)
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    Announcer = new ui::TAnnouncer(this);
    Silence.setSingleShot(true);
    Silence.setInterval(SilenceMs);
    connect(&Silence, &QTimer::timeout, this, &TChooser::Notice);
    Build();
    LookAtPlaces();
    Start();
}

TChooser::~TChooser()
{
    // The list and its editor go after the dialog's own members, and a new folder's name still
    // being edited is given as the editor goes: to nothing, then.
    Entries->disconnect(this);
    Files->itemDelegate()->disconnect(this);
}

QTreeView* TChooser::List() const
{
    return Files;
}

std::optional<QString>& TChooser::LastFolder()
{
    static std::optional<QString> folder;
    return folder;
}

void TChooser::Build()
{
    setWindowTitle(Mode == TMode::Save ? QtSays("Save As") : QtSays("Open"));
    setSizeGripEnabled(true);

    auto* lookIn = new QLabel(QtSays("Look in:"));
    Path = new QComboBox;
    Path->setObjectName(QStringLiteral("lookInCombo"));
    Path->setEditable(true);
    Path->setInsertPolicy(QComboBox::NoInsert);
    Path->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Path->setMinimumContentsLength(20);
    Path->lineEdit()->installEventFilter(this);
    Path->lineEdit()->setAccessibleName(lookIn->text());
    lookIn->setBuddy(Path);
    connect(Path, &QComboBox::activated, this, [this](int index) { GoTo(Path->itemData(index).toString()); });

    const auto tool = [this](QStyle::StandardPixmap icon, const char* name, const char* words, QKeySequence keys) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(QtSays(words));
        button->setAccessibleName(QtSays(words));
        button->setAutoRaise(true);
        button->setShortcut(keys);
        return button;
    };
    Back = tool(QStyle::SP_ArrowBack, "backButton", "Back", QKeySequence(Qt::ALT | Qt::Key_Left));
    Forward = tool(QStyle::SP_ArrowForward, "forwardButton", "Forward", QKeySequence(Qt::ALT | Qt::Key_Right));
    Up = tool(QStyle::SP_FileDialogToParent, "toParentButton", "Parent Directory", QKeySequence(Qt::ALT | Qt::Key_Up));
    connect(Back, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(Forward, &QToolButton::clicked, this, [this] { Step(1); });
    connect(Up, &QToolButton::clicked, this, [this] { GoUp(); });
    if (Mode == TMode::Save) {
        NewFolder = tool(QStyle::SP_FileDialogNewFolder, "newFolderButton", "Create New Folder", {});
        connect(NewFolder, &QToolButton::clicked, this, [this] { BeginNewFolder(); });
    }

    Side = new QListWidget;
    Side->setObjectName(QStringLiteral("sidebar"));
    Side->setAccessibleName(QtSays("Sidebar"));
    Side->setAccessibleDescription(QtSays("List of places and bookmarks"));
    Side->setUniformItemSizes(true);
    Side->setTextElideMode(Qt::ElideNone);
    for (auto signal : {&QListWidget::itemClicked, &QListWidget::itemActivated})
        connect(Side, signal, this, [this](QListWidgetItem* place) {
            const QString folder = place->data(Qt::UserRole).toString();
            // The second click of a double click, while the first one's listing goes on.
            if (!(Located && folder == Current && Listing.Waiting()))
                GoTo(folder);
        });

    Entries = new TFolderModel(this);
    Files = new TFileList;
    Files->setObjectName(QStringLiteral("treeView"));
    Files->setAccessibleName(QtSays("Files"));
    Files->setModel(Entries);
    Files->setRootIsDecorated(false);
    Files->setItemsExpandable(false);
    Files->setUniformRowHeights(true);  // a big folder's rows are never measured one by one
    Files->setSelectionBehavior(QAbstractItemView::SelectRows);
    Files->setSelectionMode(QAbstractItemView::SingleSelection);
    Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each column as wide as what it shows: measured on the rows about those shown, since
    // measuring a big folder's every row at each change of the list held the window.
    Files->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Files->header()->setResizeContentsPrecision(200);
    Files->header()->setSortIndicator(NameColumn, Qt::AscendingOrder);
    Files->setSortingEnabled(true);
    Files->GoUp = [this] { GoUp(); };
    Files->viewport()->installEventFilter(this);
    connect(Files, &QAbstractItemView::activated, this, &TChooser::Activated);
    connect(Files->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TChooser::SelectionChanged);
    connect(Files->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (Entries->Naming() && !Making.Waiting())
            Entries->EndNaming();  // Escape: nothing was named
    });
    connect(Entries, &TFolderModel::SortAsked, this, [this](int column, Qt::SortOrder order) {
        SortColumn = column;
        SortOrder = order;
        // A sort under way shows its own order, then this one is made of what it shows.
        if (!Sorting.Waiting() && !Entries->Entries().empty())
            Sort(Entries->Entries(), WholeList);
    });
    connect(Entries, &TFolderModel::NameGiven, this, &TChooser::MakeFolder);
    connect(Entries, &TFolderModel::TypesWanted, this, &TChooser::AskTypes);

    Waiting = new QLabel(WaitText, Files->viewport());
    Waiting->setObjectName(QStringLiteral("waitingSign"));
    Waiting->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    Waiting->setAutoFillBackground(true);
    Waiting->setMargin(6);
    Waiting->hide();

    Splitter = new QSplitter;
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(Side);
    Splitter->addWidget(Files);
    Splitter->setStretchFactor(1, 1);

    auto* nameLabel = new QLabel(QtSays("File &name:"));
    Name = new QLineEdit;
    Name->setObjectName(QStringLiteral("fileNameEdit"));
    nameLabel->setBuddy(Name);
    connect(Name, &QLineEdit::textEdited, this, [this] {
        Deciding.Drop();  // another name: the last one's look answers nothing
        UpdateBusy();
    });
    connect(Name, &QLineEdit::textChanged, this, &TChooser::UpdateAcceptButton);

    // No filter: every file is listed.
    auto* typesLabel = new QLabel(QtSays("Files of type:"));
    Types = new QComboBox;
    Types->setObjectName(QStringLiteral("fileTypeCombo"));
    Types->addItem(QtSays("All Files (*)"));
    typesLabel->setBuddy(Types);

    Buttons = new QDialogButtonBox(Qt::Vertical);
    Accept = Buttons->addButton(Mode == TMode::Save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    Buttons->addButton(QDialogButtonBox::Cancel);
    Accept->setDefault(true);
    AcceptText = Accept->text();
    connect(Buttons, &QDialogButtonBox::accepted, this, &TChooser::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TChooser::reject);

    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (Located)
            Visit(Current, false);
    });

    // Laid out as Qt's own dialog is.
    auto* tools = new QHBoxLayout;
    tools->addWidget(Path);
    for (QToolButton* button : {Back, Forward, Up, NewFolder})
        if (button)
            tools->addWidget(button);
    auto* grid = new QGridLayout(this);
    grid->addWidget(lookIn, 0, 0);
    grid->addLayout(tools, 0, 1, 1, 2);
    grid->addWidget(Splitter, 1, 0, 1, 3);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(Name, 2, 1);
    grid->addWidget(Buttons, 2, 2, 2, 1);
    grid->addWidget(typesLabel, 3, 0);
    grid->addWidget(Types, 3, 1);
    resize(620, 420);

    // From the name on, as a keyboard goes: Shift+Tab from the name reaches the list.
    QWidget* order[] = {Name, Types, Accept, Buttons->button(QDialogButtonBox::Cancel), Path, Back, Forward, Up,
                        NewFolder, Side, Files};
    QWidget* last = nullptr;
    for (QWidget* next : order)
        if (next) {
            if (last)
                setTabOrder(last, next);
            last = next;
        }
    Name->setFocus();
    Back->setEnabled(false);
    Forward->setEnabled(false);
    Up->setEnabled(false);
    UpdateAcceptButton();
}

void TChooser::LookAtPlaces()
{
    for (int place = 0; place < 4; ++place)
        PlaceLooks[place] = jobs::Start(
            this, "novenar-place", [disk = Disk, place](std::stop_token) { return disk.LookAtPlace(TPlace(place)); },
            [this, place](const QString& folder) {
                PlaceFolders[place] = folder;
                ShowPlaces();
            });
    ShowPlaces();
}

// The places that have answered, in their order, then the computer.
void TChooser::ShowPlaces()
{
    static const QStyle::StandardPixmap icons[] = {QStyle::SP_DirHomeIcon, QStyle::SP_DesktopIcon,
                                                    QStyle::SP_DirIcon, QStyle::SP_DirIcon};
    Side->clear();
    QStringList shown;
    for (int place = 0; place < 4; ++place) {
        const QString& folder = PlaceFolders[place];
        if (folder.isEmpty() || shown.contains(folder))
            continue;
        shown << folder;
        const QString name = ui::FileNameOf(folder);
        auto* item = new QListWidgetItem(style()->standardIcon(icons[place]), name.isEmpty() ? ui::AsShown(folder) : name, Side);
        item->setData(Qt::UserRole, folder);
        item->setToolTip(ui::AsShown(folder));
    }
    auto* computer = new QListWidgetItem(style()->standardIcon(QStyle::SP_ComputerIcon), ComputerName(), Side);
    computer->setData(Qt::UserRole, QString());
    // As wide as its longest name, the list taking the rest.
    const int width = Side->sizeHintForColumn(0) + 2 * Side->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    Side->setMinimumWidth(width);
    const QList<int> sizes = Splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total > width)
        Splitter->setSizes({width, total - width});
}

// Where the dialog opens: where the last one was, or at first the working folder.
void TChooser::Start()
{
    if (const std::optional<QString>& last = LastFolder()) {
        GoTo(*last);
        return;
    }
    Starting = jobs::Start(
        this, "novenar-look", [disk = Disk](std::stop_token) { return disk.WorkingFolder(); },
        [this](const QString& folder) {
            Heard();
            Visit(folder, true, false);
        });
    UpdateBusy();
    Silence.start();
}

void TChooser::GoTo(const QString& folder)
{
    Visit(folder, true);
}

void TChooser::Visit(QString folder, bool record, bool byUser)
{
    // Whatever was looked at for the folder left behind is no longer wanted, but for a name
    // the user gave, when the dialog goes elsewhere on its own.
    Starting.Drop();
    if (byUser)
        Deciding.Drop();
    Making.Drop();
    Sorting.Drop();
    SoFar.reset();
    if (record) {
        Visited.erase(Visited.begin() + (At + 1), Visited.end());
        Visited << folder;
        At = static_cast<int>(Visited.size()) - 1;
    }
    Current = folder;
    Located = true;
    WholeList = false;
    LastFolder() = folder;
    RecentFolders.removeAll(folder);
    RecentFolders.prepend(folder);
    RecentFolders = RecentFolders.mid(0, RecentKept);
    ShowRecent();
    Entries->Show({}, false);
    Back->setEnabled(At > 0);
    Forward->setEnabled(At + 1 < Visited.size());
    Up->setEnabled(!folder.isEmpty());
    Listing = jobs::Start(this, "novenar-list", [this, disk = Disk, folder](jobs::TLine& line) {
        TListing listing = disk.List(folder, line.Stop(), [this, &line](const TEntries* sofar) {
            if (sofar)
                line.Send([this, entries = *sofar]() mutable {
                    Heard();
                    Sort(std::move(entries), false);
                });
            else
                line.Send([this] { Heard(); });
        });
        line.Answer([this, listing = std::move(listing)]() mutable { Whole(std::move(listing)); });
    });
    UpdateBusy();
    Silence.start();
}

// The path's line shows the folder, its list the folders gone through.
void TChooser::ShowRecent()
{
    Path->clear();
    for (const QString& folder : RecentFolders)
        Path->addItem(style()->standardIcon(folder.isEmpty() ? QStyle::SP_ComputerIcon : QStyle::SP_DirIcon),
                      folder.isEmpty() ? ComputerName() : ui::AsShown(folder), folder);
    Path->setEditText(Current.isEmpty() ? ComputerName() : ui::AsShown(Current));
}

void TChooser::Whole(TListing listing)
{
    Heard();
    if (!listing.Found) {
        Missing();
        return;
    }
    Sort(std::move(listing.Entries), true);
}

// Sorts `entries` on a call of its own, as the list's header asks, then shows them. What the
// listing has so far waits for a sort under way; the whole listing goes first.
void TChooser::Sort(TEntries entries, bool whole)
{
    if (!whole && Sorting.Waiting()) {
        SoFar = std::move(entries);
        return;
    }
    SoFar.reset();
    const int column = SortColumn;
    const Qt::SortOrder order = SortOrder;
    Sorting = jobs::Start(
        this, "novenar-sort",
        [disk = Disk, entries = std::move(entries), column, order](std::stop_token) mutable {
            if (column == TypeColumn)
                FillTypes(entries, disk);
            dialog::Sort(entries, column, order);
            return std::move(entries);
        },
        [this, column, order, whole](TEntries sorted) { Sorted(std::move(sorted), column, order, whole); });
    UpdateBusy();
}

void TChooser::Sorted(TEntries entries, int column, Qt::SortOrder order, bool whole)
{
    Entries->Show(std::move(entries), true);
    // The list read from the first entry when it has the keyboard's focus.
    const QModelIndex first = Entries->index(0, NameColumn);
    if (Files->hasFocus() && !Files->currentIndex().isValid() && first.isValid())
        Files->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    if (column != SortColumn || order != SortOrder) {
        Sort(Entries->Entries(), whole);  // the header was clicked meanwhile
        return;
    }
    if (!whole) {
        if (SoFar)
            Sort(*std::exchange(SoFar, std::nullopt), false);
        UpdateBusy();
        return;
    }
    WholeList = true;
    if (!ToSelect.isEmpty()) {
        const QModelIndex made = Entries->index(Entries->Find(std::exchange(ToSelect, {})), NameColumn);
        if (made.isValid()) {
            Files->setCurrentIndex(made);
            Files->scrollTo(made);
        }
    }
    UpdateBusy();
    Announcer->Say(Announcement());
    emit FolderListed(Current);
}

// The folder is not there (or is no folder): the first one gives way to the home folder, any
// other is said to be missing, and the dialog goes back to where it was.
void TChooser::Missing()
{
    const QString missing = Current;
    RecentFolders.removeAll(missing);
    ShowRecent();
    if (Visited.size() <= 1) {
        Visited.clear();
        At = -1;
        const QString home = PlaceFolders[static_cast<int>(TPlace::Home)];
        if (!missing.isEmpty() && missing != home) {
            Starting = jobs::Start(
                this, "novenar-look", [disk = Disk](std::stop_token) { return disk.LookAtPlace(TPlace::Home); },
                [this](const QString& folder) {
                    Heard();
                    Visit(folder, true, false);
                });
            UpdateBusy();
            Silence.start();
        } else {
            Visit(QString(), true, false);
        }
        return;
    }
    Visited.removeAt(At);
    At = std::min(At, static_cast<int>(Visited.size())) - 1;
    Visit(Visited[At], false, false);
    QMessageBox::warning(this, windowTitle(),
                         QtSays("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                             .arg(ui::AsShown(missing)));
}

void TChooser::GoUp()
{
    if (Located && !Current.isEmpty())
        GoTo(ui::ParentOf(Current));
}

void TChooser::Step(int by)
{
    const int to = At + by;
    if (to < 0 || to >= Visited.size())
        return;
    At = to;
    Visit(Visited[At], false);
}

// A folder typed in the path's line: looked at, then gone to, or said to be missing.
void TChooser::GoToTyped(const QString& typed)
{
    if (typed == ComputerName()) {
        GoTo(QString());
        return;
    }
    const QString folder = Current;
    Deciding = jobs::Start(
        this, "novenar-look",
        [disk = Disk, folder, typed](std::stop_token) { return disk.LookAtName(folder, ui::InSlashForm(typed), {}); },
        [this, typed](const TTypedName& name) {
            Heard();
            UpdateBusy();
            if (name.Folder) {
                GoTo(name.Path);
                return;
            }
            ShowRecent();
            QMessageBox::warning(this, windowTitle(),
                                 QtSays("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                                     .arg(typed));
        });
    UpdateBusy();
    Silence.start();
}

void TChooser::accept()
{
    if (Deciding.Waiting())
        return;
    const QString typed = Name->text();
    if (typed.isEmpty()) {
        if (const QString folder = SelectedFolder(); !folder.isNull())
            GoTo(folder);
        return;
    }
    if (typed == QLatin1String("..")) {
        GoUp();
        Name->selectAll();
        return;
    }
    // Whether the name is a folder's, to go into, or a file's, and which, is the disk's to say:
    // the dialog waits for its answer, however long it takes, free meanwhile.
    Deciding = jobs::Start(
        this, "novenar-look",
        [disk = Disk, folder = Located ? Current : QString(), typed, suffix = Suffix](std::stop_token) {
            return disk.LookAtName(folder, typed, suffix);
        },
        [this](const TTypedName& name) {
            Heard();
            if (name.Folder) {
                Name->clear();
                GoTo(name.Path);
                return;
            }
            ChosenPath = name.Path;
            QDialog::accept();
        });
    UpdateBusy();
    Silence.start();
}

void TChooser::done(int result)
{
    // Closed: no look of this dialog's is wanted any more.
    for (jobs::TCall* call : {&Starting, &Listing, &Sorting, &Deciding, &Making})
        call->Drop();
    for (jobs::TCall& look : PlaceLooks)
        look.Drop();
    Silence.stop();
    UpdateBusy();
    QDialog::done(result);
}

void TChooser::Activated(const QModelIndex& index)
{
    if (!index.isValid() || Entries->Naming())
        return;
    const TEntry entry = Entries->At(index.row());  // a copy: going elsewhere empties the list
    if (entry.Kind == TKind::Drive) {
        GoTo(entry.Name);
    } else if (IsFolder(entry.Kind)) {
        GoTo(ui::PathIn(Current, entry.Name));
    } else {
        Name->setText(entry.Name);
        accept();
    }
}

QString TChooser::SelectedFolder() const
{
    for (const QModelIndex& row : Files->selectionModel()->selectedRows()) {
        const TEntry& entry = Entries->At(row.row());
        if (entry.Kind == TKind::Drive)
            return entry.Name;
        if (IsFolder(entry.Kind))
            return ui::PathIn(Current, entry.Name);
    }
    return {};
}

// A file chosen in the list becomes the typed name, unless the user is typing one.
void TChooser::SelectionChanged()
{
    for (const QModelIndex& row : Files->selectionModel()->selectedRows())
        if (const TEntry& entry = Entries->At(row.row()); !IsFolder(entry.Kind) && !Name->hasFocus())
            Name->setText(entry.Name);
    UpdateAcceptButton();
}

// The button takes the typed name, or goes into the folder chosen when nothing is typed.
void TChooser::UpdateAcceptButton()
{
    const bool intoFolder = Name->text().isEmpty() && !SelectedFolder().isNull();
    Accept->setText(Mode == TMode::Save && intoFolder ? QtSays("&Open") : AcceptText);
    Accept->setEnabled(!Name->text().isEmpty() || intoFolder);
}

// One look at the types at a time; what is asked meanwhile goes with the next.
void TChooser::AskTypes(const QStringList& names)
{
    ToType += names;
    if (Typing.Waiting() || ToType.isEmpty())
        return;
    Typing = jobs::Start(
        this, "novenar-types", [disk = Disk, names = std::exchange(ToType, {})](std::stop_token) {
            return std::pair(names, disk.TypesOf(names));
        },
        [this](const std::pair<QStringList, QStringList>& types) {
            Entries->SetTypes(types.first, types.second);
            AskTypes({});
        });
}

void TChooser::BeginNewFolder()
{
    if (!WholeList || Current.isEmpty() || Entries->Naming())
        return;
    const QModelIndex made = Entries->BeginNaming(QtSays("New Folder"));
    Files->setFocus();
    Files->scrollTo(made);
    Files->edit(made);
}

// The new folder's name is given: it is made by a look, then the folder is listed again.
void TChooser::MakeFolder(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || ui::FileNameOf(name) != name) {
        Entries->EndNaming();
        return;
    }
    Making = jobs::Start(
        this, "novenar-look", [disk = Disk, folder = Current, name](std::stop_token) { return disk.MakeFolder(folder, name); },
        [this, name](bool made) {
            Heard();
            Entries->EndNaming();
            if (!made) {
                UpdateBusy();
                QMessageBox::warning(this, windowTitle(), QStringLiteral("Не удалось создать папку «%1».").arg(name));
                return;
            }
            ToSelect = name;
            Visit(Current, false);
        });
    UpdateBusy();
    Silence.start();
}

// The disk answered a look: the silence is counted from here.
void TChooser::Heard()
{
    Waiting->hide();
    emit DiskAnswered();
    UpdateBusy();
    if (WaitsOnTheDisk())
        Silence.start();
}

bool TChooser::WaitsOnTheDisk() const
{
    return Starting.Waiting() || Listing.Waiting() || Deciding.Waiting() || Making.Waiting();
}

bool TChooser::Busy() const
{
    return WaitsOnTheDisk() || Sorting.Waiting();
}

void TChooser::UpdateBusy()
{
    if (Busy())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    if (!WaitsOnTheDisk()) {
        Silence.stop();
        Waiting->hide();
    }
    if (NewFolder)
        NewFolder->setEnabled(Located && !Current.isEmpty() && WholeList && !Making.Waiting());
}

// Nothing heard from the disk for a while: the dialog says it waits, and goes on waiting.
void TChooser::Notice()
{
    if (!WaitsOnTheDisk())
        return;
    Waiting->adjustSize();
    Waiting->move((Files->viewport()->width() - Waiting->width()) / 2, (Files->viewport()->height() - Waiting->height()) / 2);
    Waiting->show();
    Announcer->SayNow(WaitText);
}

QString TChooser::Announcement() const
{
    QString name = Current.isEmpty() ? ComputerName() : ui::FileNameOf(Current);
    if (name.isEmpty())
        name = ui::AsShown(Current);
    const int count = Entries->rowCount();
    return count == 0 ? QStringLiteral("Папка «%1» пуста.").arg(name)
                      : QStringLiteral("Папка «%1», объектов: %2.").arg(name).arg(count);
}

// What waits to be said goes once the dialog is the active window: a window manager that
// activates it only after the folder was listed would otherwise leave it unsaid.
void TChooser::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Announcer->Flush();
}

bool TChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Path->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            GoToTyped(Path->currentText());
            return true;
        }
    }
    if (watched == Files->viewport() && event->type() == QEvent::Resize && Waiting->isVisible())
        Waiting->move((Files->viewport()->width() - Waiting->width()) / 2, (Files->viewport()->height() - Waiting->height()) / 2);
    return QDialog::eventFilter(watched, event);
}

}  // namespace novenar::dialog
