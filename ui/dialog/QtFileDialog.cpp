// Qt's own file dialog, rewired so that the window's thread never waits on the disk.
#include "ui/dialog/QtFileDialog.h"

#include "ui/dialog/FileDialogLook.h"
#include "ui/text/Language.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <optional>

namespace novenar::ui {

namespace {

// How long a typed name's look may take before the name is taken as it stands.
constexpr int AnswerWaitMs = 500;

// QUrlModel's role for a side bar or "look in" entry's address.
constexpr int UrlRole = Qt::UserRole + 1;

// The list as the dialog shows it: sizes and dates in the program's language (Qt's file list
// writes them in the system's), and renames and moves done beside the window's thread. Qt's own
// thread watches the folder shown and brings their result into the list.
class TFileListModel final : public QIdentityProxyModel {
public:
    TFileListModel(QObject* parent, TLooks& looks) : QIdentityProxyModel(parent), Looks(looks) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int SizeColumn = 1;
        constexpr int DateColumn = 3;
        if (const QFileSystemModel* files = Files(); files && role == Qt::DisplayRole) {
            // What Qt's own thread read: nothing here asks the disk again.
            const QFileInfo info = files->fileInfo(mapToSource(index));
            if (index.column() == DateColumn)
                return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
            if (index.column() == SizeColumn && !info.isDir())
                return DataSize(info.size());
        }
        return QIdentityProxyModel::data(index, role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const QFileSystemModel* files = Files();
        const QModelIndex source = mapToSource(index);
        if (!files || role != Qt::EditRole || index.column() != 0 || !(files->flags(source) & Qt::ItemIsEditable))
            return QIdentityProxyModel::setData(index, value, role);
        // Qt's own checks, then its rename, beside the window.
        const QString newName = value.toString();
        const QString oldName = source.data().toString();
        if (newName == oldName)
            return true;
        if (newName.isEmpty() || QDir::toNativeSeparators(newName).contains(QDir::separator()))
            return false;
        const QString folder = files->filePath(source.parent());
        Looks.Run<bool>([folder, oldName, newName] { return QDir(folder).rename(oldName, newName); }, [](bool) {});
        return false;
    }

    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex& parent) override
    {
        const QFileSystemModel* files = Files();
        const QModelIndex target = mapToSource(parent);
        if (!files || !target.isValid() || files->isReadOnly())
            return false;
        // As Qt's model does it.
        const QString to = files->filePath(target) + QDir::separator();
        const QList<QUrl> urls = data->urls();
        Looks.Run<bool>(
            [to, urls, action] {
                bool done = true;
                for (const QUrl& url : urls) {
                    const QString path = url.toLocalFile();
                    const QString name = to + QFileInfo(path).fileName();
                    if (action == Qt::CopyAction)
                        done = QFile::copy(path, name) && done;
                    else if (action == Qt::LinkAction)
                        done = QFile::link(path, name) && done;
                    else if (action == Qt::MoveAction)
                        done = QFile::rename(path, name) && done;
                    else
                        return false;
                }
                return done;
            },
            [](bool) {});
        return true;
    }

private:
    const QFileSystemModel* Files() const { return qobject_cast<const QFileSystemModel*>(sourceModel()); }

    TLooks& Looks;
};

template <typename Widget>
Widget* Part(QObject* dialog, const char* name)
{
    return dialog->findChild<Widget*>(QLatin1String(name));
}

}  // namespace

TQtFileDialog::TQtFileDialog(QFileDialog::AcceptMode mode, const QString& folder)
    : QFileDialog(nullptr, QString(), folder)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(mode);
    setFileMode(QFileDialog::AnyFile);  // a name that does not exist is the command's to report
    setOption(QFileDialog::DontConfirmOverwrite);
    setIconProvider(&Icons);
    setProxyModel(new TFileListModel(this, Looks));
    FurnishQtsOwnDialog(*this);
    Rewire();
    Start(folder);
}

void TQtFileDialog::Rewire()
{
    Files = Part<QFileSystemModel>(this, "qt_filesystem_model");
    Edit = Part<QLineEdit>(this, "fileNameEdit");
    List = Part<QListView>(this, "listView");
    Tree = Part<QTreeView>(this, "treeView");
    SideBar = Part<QListView>(this, "sidebar");
    LookIn = Part<QComboBox>(this, "lookInCombo");
    Buttons = Part<QDialogButtonBox>(this, "buttonBox");
    BackButton = Part<QToolButton>(this, "backButton");
    ForwardButton = Part<QToolButton>(this, "forwardButton");
    auto* toParent = Part<QToolButton>(this, "toParentButton");
    auto* newFolder = Part<QToolButton>(this, "newFolderButton");
    auto* goToParent = Part<QAction>(this, "qt_goto_parent_action");
    auto* newFolderItem = Part<QAction>(this, "qt_new_folder_action");
    auto* deleteItem = Part<QAction>(this, "qt_delete_action");
    QAction* goHome = nullptr;
    for (QAction* action : actions())
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H))
            goHome = action;
    Q_ASSERT(Files && Edit && List && Tree && SideBar && LookIn && Buttons && BackButton && ForwardButton &&
             toParent && newFolder && goToParent && newFolderItem && deleteItem && goHome);

    // Typing: Qt completes and selects the typed name and judges the Open or Save button by
    // looking each typed path up on the disk.
    disconnect(Edit, SIGNAL(textChanged(QString)), this, nullptr);
    connect(Edit, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    Edit->setCompleter(nullptr);
    // Qt still hands it every folder it goes to; with no model it looks nothing up.
    if (auto* completer = findChild<QCompleter*>(QString(), Qt::FindDirectChildrenOnly))
        completer->setModel(nullptr);

    // Choosing in the list: Qt judges the button by looking the chosen file up on the disk.
    QItemSelectionModel* chosen = List->selectionModel();
    disconnect(chosen, SIGNAL(selectionChanged(QItemSelection,QItemSelection)), this, nullptr);
    disconnect(chosen, SIGNAL(currentChanged(QModelIndex,QModelIndex)), this, nullptr);
    connect(chosen, &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(chosen, &QItemSelectionModel::currentChanged, this, [this] { UpdateOkButton(); });

    // Every way of going to a folder: Qt goes there at once, looking it up on the disk.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(List), static_cast<QAbstractItemView*>(Tree)}) {
        disconnect(view, &QAbstractItemView::activated, this, nullptr);
        connect(view, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { Activated(index); });
        view->installEventFilter(this);  // Backspace, and Alt+Left for Back
        for (auto* shortcut : view->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly)) {
            disconnect(shortcut, &QShortcut::activated, this, nullptr);
            connect(shortcut, &QShortcut::activated, this, [this] { DeleteSelected(); });
        }
    }
    disconnect(SideBar, SIGNAL(goToUrl(QUrl)), this, nullptr);
    connect(SideBar, SIGNAL(goToUrl(QUrl)), this, SLOT(GoToPlace(QUrl)));
    disconnect(LookIn, &QComboBox::textActivated, this, nullptr);
    connect(LookIn, &QComboBox::textActivated, this, [this](const QString& typed) { GoToTyped(typed); });
    disconnect(BackButton, &QToolButton::clicked, this, nullptr);
    connect(BackButton, &QToolButton::clicked, this, [this] { Step(-1); });
    disconnect(ForwardButton, &QToolButton::clicked, this, nullptr);
    connect(ForwardButton, &QToolButton::clicked, this, [this] { Step(1); });
    disconnect(toParent, &QToolButton::clicked, this, nullptr);
    connect(toParent, &QToolButton::clicked, this, [this] { GoUp(); });
    disconnect(goToParent, &QAction::triggered, this, nullptr);
    connect(goToParent, &QAction::triggered, this, [this] { GoUp(); });
    disconnect(goHome, &QAction::triggered, this, nullptr);
    connect(goHome, &QAction::triggered, this, [this] { GoTo(QDir::homePath()); });

    // Changing the folder: Qt makes and deletes on the window's thread.
    disconnect(newFolder, &QToolButton::clicked, this, nullptr);
    connect(newFolder, &QToolButton::clicked, this, [this] { MakeFolder(); });
    disconnect(newFolderItem, &QAction::triggered, this, nullptr);
    connect(newFolderItem, &QAction::triggered, this, [this] { MakeFolder(); });
    disconnect(deleteItem, &QAction::triggered, this, nullptr);
    connect(deleteItem, &QAction::triggered, this, [this] { DeleteSelected(); });

    connect(Files, &QFileSystemModel::rootPathChanged, this, [this](const QString& folder) { RootChanged(folder); });
    connect(this, &QDialog::finished, this, [this] {
        ++Request;
        Looks.Forget();
        ShowWaiting();
    });
}

void TQtFileDialog::Start(const QString& folder)
{
    Looks.Forget();
    ++Request;
    ShowWaiting();
    setDirectory(folder);
    Visited = {Files->rootPath()};
    At = 0;
    ShowHistory();
    List->selectionModel()->clear();
    Edit->clear();
    UpdateOkButton();
}

QString TQtFileDialog::Folder() const
{
    // The computer shows the root folder's drives, where a name typed goes (Qt's rule).
    const QString root = Files->rootPath();
    return root.isEmpty() ? QDir::rootPath() : root;
}

QString TQtFileDialog::SelectedFolder() const
{
    for (const QModelIndex& row : List->selectionModel()->selectedRows()) {
        const QModelIndex source = proxyModel()->mapToSource(row);
        if (Files->isDir(source))
            return source.data(QFileSystemModel::FilePathRole).toString();
    }
    return {};
}

void TQtFileDialog::UpdateOkButton()
{
    const bool opening = acceptMode() == QFileDialog::AcceptOpen;
    QPushButton* button = Buttons->button(opening ? QDialogButtonBox::Open : QDialogButtonBox::Save);
    if (!button)
        return;
    const QString typed = Edit->text();
    const bool intoFolder = typed == QLatin1String("..") || (typed.isEmpty() && !SelectedFolder().isEmpty());
    button->setEnabled(!typed.isEmpty() || intoFolder);
    // As Qt's own: a save that would go into a folder says "Open".
    button->setText(opening || intoFolder ? QFileDialog::tr("&Open") : QFileDialog::tr("&Save"));
}

void TQtFileDialog::SelectionChanged()
{
    // Qt's own: the files chosen in the list become the typed name.
    QStringList names;
    for (const QModelIndex& row : List->selectionModel()->selectedRows())
        if (!Files->isDir(proxyModel()->mapToSource(row)))
            names << row.data().toString();
    if (names.size() > 1)
        for (QString& name : names)
            name = u'"' + name + u'"';
    const QString typed = names.join(u' ');
    if (!typed.isEmpty() && !Edit->hasFocus() && Edit->isVisible())
        Edit->setText(typed);
    else
        UpdateOkButton();
}

void TQtFileDialog::ShowWaiting()
{
    if (Looks.Pending() || Deciding)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TQtFileDialog::Activated(const QModelIndex& index)
{
    const QModelIndex source = proxyModel()->mapToSource(index);
    const QString path = source.data(QFileSystemModel::FilePathRole).toString();
    if (path.isEmpty() || Files->isDir(source))
        GoTo(path);
    else
        accept();  // a file: the name it put in the line is taken
}

void TQtFileDialog::GoToPlace(const QUrl& place)
{
    GoTo(QDir::cleanPath(place.toLocalFile()));
}

void TQtFileDialog::GoToTyped(const QString& typed)
{
    // "Look in": the entry chosen, or a path typed. (Qt's own would also read "$NAME" as the
    // value of a variable; the program reads none.)
    const QModelIndex entry = LookIn->model()->index(LookIn->currentIndex(), LookIn->modelColumn(), LookIn->rootModelIndex());
    GoTo(entry.isValid() ? entry.data(UrlRole).toUrl().toLocalFile() : typed, -1, true);
}

void TQtFileDialog::GoUp()
{
    const QString root = Files->rootPath();
    if (root.isEmpty())
        return;
    GoTo(QDir(root).isRoot() ? QString() : QDir::cleanPath(root + QStringLiteral("/..")));
}

void TQtFileDialog::Step(int by)
{
    const int to = At + by;
    if (to >= 0 && to < Visited.size())
        GoTo(Visited[to], to, false);
}

void TQtFileDialog::GoTo(const QString& folder)
{
    GoTo(folder, -1, false);
}

void TQtFileDialog::GoTo(const QString& folder, int step, bool sayIfMissing)
{
    const int request = ++Request;
    if (folder.isEmpty()) {  // the computer: its drives are Qt's own thread's to list
        Arrive(folder, step);
        return;
    }
    Looks.Run<bool>([folder] { return LookAtFolder(folder); },
                     [this, folder, step, sayIfMissing, request](const bool& isFolder) {
                         ShowWaiting();
                         if (request != Request)
                             return;
                         if (isFolder)
                             Arrive(folder, step);
                         else if (sayIfMissing)
                             QMessageBox::warning(this, windowTitle(),
                                                  QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                                  "correct directory name was given.")
                                                      .arg(folder));
                     });
    ShowWaiting();
}

void TQtFileDialog::Arrive(const QString& folder, int step)
{
    Stepping = step;
    setDirectory(folder);
    Stepping = -1;
    if (step >= 0) {  // also when already there, with no change of folder to count
        At = step;
        ShowHistory();
    }
    emit directoryEntered(folder);
}

void TQtFileDialog::RootChanged(const QString& folder)
{
    if (Stepping >= 0) {
        At = Stepping;
    } else if (At < 0 || Visited.value(At) != folder) {
        Visited.erase(Visited.begin() + At + 1, Visited.end());
        Visited << folder;
        ++At;
    }
    if (!folder.isEmpty())
        LastFolder() = folder;
    ShowHistory();
}

void TQtFileDialog::ShowHistory()
{
    // After Qt's own handler, which judges them by a history of its own.
    BackButton->setEnabled(At > 0);
    ForwardButton->setEnabled(At + 1 < Visited.size());
}

QString& TQtFileDialog::LastFolder()
{
    static QString folder = QDir::currentPath();
    return folder;
}

void TQtFileDialog::accept()
{
    if (Deciding)
        return;
    const QString typed = Edit->text();
    if (typed.isEmpty()) {
        if (const QString folder = SelectedFolder(); !folder.isEmpty())
            GoTo(folder);
        return;
    }
    if (typed == QLatin1String("..")) {
        GoUp();
        const QSignalBlocker quiet(Edit);
        Edit->selectAll();
        return;
    }

    // The look tells a folder, to go into, from a file, and a file "~x" from a home folder.
    // Without an answer the name is taken as it stands, but for a suffix to add, which waits:
    // a folder "a" must not become a file "a.txt" beside it. So does a question before
    // replacing a file.
    const QString folder = Folder();
    const QString suffix = defaultSuffix();
    const bool askFirst = acceptMode() == QFileDialog::AcceptSave && !testOption(QFileDialog::DontConfirmOverwrite);
    const bool mayWaitForever = askFirst || (!suffix.isEmpty() && !QFileInfo(typed).fileName().contains(u'.'));
    const int request = ++Request;
    std::optional<TTypedName> answer;
    {
        TLooks look;  // its answer is dropped with it
        QEventLoop waiting;
        look.Run<TTypedName>([folder, typed, suffix] { return LookAtTypedName(folder, typed, suffix); },
                             [&](const TTypedName& name) {
                                 answer = name;
                                 waiting.quit();
                             });
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &waiting, &QEventLoop::quit);
        if (!mayWaitForever)
            deadline.start(AnswerWaitMs);
        connect(this, &QDialog::finished, &waiting, &QEventLoop::quit);
        const QScopedValueRollback<bool> deciding(Deciding, true);
        ShowWaiting();
        waiting.exec();
    }
    ShowWaiting();
    if (request != Request || !isVisible())
        return;  // closed, or sent elsewhere meanwhile
    if (!answer)
        answer = ReadTypedName(folder, typed, suffix);
    if (answer->Folder) {
        Edit->clear();
        GoTo(answer->Path);
        return;
    }
    if (askFirst && answer->Exists &&
        QMessageBox::warning(this, windowTitle(),
                             QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(answer->Path).fileName()),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    ChosenPath = answer->Path;
    emit filesSelected({ChosenPath});
    emit fileSelected(ChosenPath);
    QDialog::accept();
}

void TQtFileDialog::MakeFolder()
{
    const QString folder = Files->rootPath();
    if (folder.isEmpty() || Files->isReadOnly())
        return;
    List->clearSelection();
    const QString base = QFileDialog::tr("New Folder");
    const int request = ++Request;
    Looks.Run<QString>(
        [folder, base] {
            // Qt's names: "New Folder", then "New Folder2", "New Folder3"...
            QString name = base;
            for (qlonglong number = 2; QFileInfo::exists(folder + u'/' + name); ++number)
                name = base + QString::number(number);
            return QDir(folder).mkdir(name) ? name : QString();
        },
        [this, folder, request](const QString& name) {
            ShowWaiting();
            if (name.isEmpty() || request != Request || Files->rootPath() != folder)
                return;
            // Qt looks the new folder up here, just made; then its name is edited, as in Qt's own.
            const QModelIndex made = proxyModel()->mapFromSource(Files->index(folder + u'/' + name));
            if (!made.isValid())
                return;
            List->selectionModel()->select(made, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            Tree->setCurrentIndex(made);
            QAbstractItemView* view = viewMode() == QFileDialog::Detail ? static_cast<QAbstractItemView*>(Tree) : List;
            view->edit(made);
        });
    ShowWaiting();
}

void TQtFileDialog::DeleteSelected()
{
    if (Files->isReadOnly())
        return;
    const QModelIndexList rows = List->selectionModel()->selectedRows();
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const QPersistentModelIndex row = rows[i];
        if (row == List->rootIndex())
            continue;
        const QModelIndex source = proxyModel()->mapToSource(row.sibling(row.row(), 0));
        if (!source.isValid())
            continue;
        // Qt's own questions, on what its own thread read.
        const QString name = source.data(QFileSystemModel::FileNameRole).toString();
        const QString path = source.data(QFileSystemModel::FilePathRole).toString();
        const QFile::Permissions folder(source.parent().data(QFileSystemModel::FilePermissions).toInt());
        const auto ask = [this, &name](const char* question) {
            return QMessageBox::warning(this, QFileDialog::tr("Delete"), QFileDialog::tr(question).arg(name),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
        };
        if (!(folder & QFile::WriteUser) && !ask("'%1' is write protected.\nDo you want to delete it anyway?"))
            return;
        if (!ask("Are you sure you want to delete '%1'?"))
            return;
        if (!row.isValid())
            return;
        const bool isFolder = Files->isDir(source) && !Files->fileInfo(source).isSymLink();
        Looks.Run<bool>([path, isFolder] { return isFolder ? QDir(path).removeRecursively() : QFile::remove(path); },
                        [this, isFolder](bool removed) {
                            ShowWaiting();
                            if (isFolder && !removed && isVisible())
                                QMessageBox::warning(this, windowTitle(), QFileDialog::tr("Could not delete directory."));
                        });
        ShowWaiting();
    }
}

bool TQtFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Qt's own keys of the list, which would go to the folder at once.
    if (event->type() == QEvent::KeyPress && (watched == List || watched == Tree)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) {
            GoUp();
            return true;
        }
        if (key->key() == Qt::Key_Back || (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier)) {
            Step(-1);
            return true;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

QIcon TQtFileDialog::TIcons::icon(const QFileInfo& info) const
{
    // Qt's own icons, without the desktop theme's look into the file.
    QStyle* style = QApplication::style();
    if (info.isRoot())
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    if (info.isFile())
        return style->standardIcon(info.isSymLink() ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon);
    if (info.isDir()) {
        if (info.isSymLink())
            return style->standardIcon(QStyle::SP_DirLinkIcon);
        return style->standardIcon(info.absoluteFilePath() == QDir::homePath() ? QStyle::SP_DirHomeIcon : QStyle::SP_DirIcon);
    }
    return {};
}

QString TQtFileDialog::TIcons::type(const QFileInfo& info) const
{
    // Qt's own words; a file's type from its name alone, where Qt would read the file.
    if (info.isRoot())
        return QCoreApplication::translate("QAbstractFileIconProvider", "Drive");
    if (info.isFile()) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }
    if (info.isDir())
#ifdef Q_OS_WIN
        return QCoreApplication::translate("QAbstractFileIconProvider", "File Folder", "Match Windows Explorer");
#else
        return QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms");
#endif
    if (info.isSymLink())
        return QCoreApplication::translate("QAbstractFileIconProvider", "Shortcut", "All other platforms");
    return QCoreApplication::translate("QAbstractFileIconProvider", "Unknown");
}

TQtFileDialog* TQtFileDialog::Make(QFileDialog::AcceptMode mode, const QString& folder)
{
    // Qt's own from the start: a desktop's dialog, made first and then replaced, would look at
    // the folder on its own.
    const bool was = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    auto* dialog = new TQtFileDialog(mode, folder);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, was);
    return dialog;
}

}  // namespace novenar::ui
