// The file dialog's list: a folder's entries in one vector, shown with one icon for each kind.
#include "ui/dialog/FolderModel.h"

#include "ui/text/Language.h"

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QStyle>
#include <QTimeZone>

#include <algorithm>

namespace novenar::dialog {

namespace {

// One icon for each kind of entry, made once, from the style's own pictures: the desktop's
// icon theme would be read from the disk on the window's thread.
const QIcon& IconOf(TKind kind)
{
    // The kind is the index here, so the pictures must stand in the order of TKind's values: a
    // kind added or moved there needs the same change here. Filled on the first call, which needs
    // the QApplication to exist.
    static const QIcon icons[] = {
        QApplication::style()->standardIcon(QStyle::SP_DirIcon),
        QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon),
        QApplication::style()->standardIcon(QStyle::SP_FileIcon),
        QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon),
        QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon),
    };
    return icons[static_cast<int>(kind)];
}

}  // namespace

void Sort(TEntries& entries, int column, Qt::SortOrder order)
{
    // Numeric mode puts "file2" before "file10".
    QCollator names;
    names.setNumericMode(true);
    names.setCaseSensitivity(Qt::CaseInsensitive);
    const bool up = order == Qt::AscendingOrder;
    // -1, 0 or 1 as `a` comes before, with, or after `b` in the column, ascending.
    const auto compare = [&](const TEntry& a, const TEntry& b) {
        // Equal sizes fall through to the name, as equal dates and types do below.
        if (column == SizeColumn && a.Size != b.Size)
            return a.Size < b.Size ? -1 : 1;
        if (column == ModifiedColumn && a.Modified != b.Modified)
            return a.Modified < b.Modified ? -1 : 1;
        if (column == TypeColumn)
            if (const int types = names.compare(a.Type, b.Type); types != 0)
                return types;
        if (const int byName = names.compare(a.Name, b.Name); byName != 0)
            return byName;
        // The collator finds "a.txt" and "A.txt" alike. The exact comparison gives them a fixed
        // order, which std::sort, not being stable, would not.
        return a.Name.compare(b.Name);
    };
    std::sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
        // Decided before the direction is applied, so folders stay on top in a descending list
        // too.
        if (IsFolder(a.Kind) != IsFolder(b.Kind))
            return IsFolder(a.Kind);
        const int c = compare(a, b);
        // Entries that compare as 0 must give false both ways: std::sort needs a strict order, so
        // descending is c > 0 and not the negation of c < 0.
        return up ? c < 0 : c > 0;
    });
}

TFolderModel::TFolderModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void TFolderModel::Show(TEntries entries, bool again)
{
    // While a new folder is being named, row 0 is not one of the folder's entries, so the list is
    // reset, and the naming ends with it.
    if (!again || Rows.empty() || NamingRow) {
        beginResetModel();
        Rows = std::move(entries);
        NamingRow = false;
        Asked.clear();
        endResetModel();
        return;
    }
    Asked.clear();  // the new entries' types are asked for afresh as they show
    // The views' current and selected entries, found again by name in the new order.
    emit layoutAboutToBeChanged();
    // Taken after the signal, since selection models make persistent indexes in answer to it. The
    // names must be read before Rows is replaced, as the old row numbers mean nothing afterwards.
    const QModelIndexList held = persistentIndexList();
    QStringList names;
    QHash<QString, int> rows;
    for (const QModelIndex& index : held) {
        names << At(index.row()).Name;
        // -1 marks a name not found yet. Indexes in several columns of one row share one key, so
        // the size of `rows` counts names, not indexes, and the scan below can stop once that many
        // are found.
        rows.insert(names.back(), -1);
    }
    Rows = std::move(entries);
    for (std::size_t row = 0, found = 0; row < Rows.size() && found < static_cast<std::size_t>(rows.size()); ++row)
        if (auto wanted = rows.find(Rows[row].Name); wanted != rows.end() && *wanted < 0) {
            *wanted = static_cast<int>(row);
            ++found;
        }
    QModelIndexList moved;
    for (qsizetype i = 0; i < held.size(); ++i) {
        const int row = rows.value(names[i], -1);
        // An entry that is gone gives an invalid index, which drops it from the views' selection.
        moved << (row < 0 ? QModelIndex() : index(row, held[i].column()));
    }
    changePersistentIndexList(held, moved);
    emit layoutChanged();
}

void TFolderModel::SetTypes(const QStringList& names, const QStringList& types)
{
    int first = -1;
    int last = -1;
    for (qsizetype i = 0; i < names.size() && i < types.size(); ++i) {
        // In the row it was asked from, unless the list was sorted afresh since.
        int row = Asked.value(names[i], -1);
        // The remembered row is only a hint: a sort or a naming row may have moved the entry. If
        // row 7 now holds another name, Find scans for the right one, and a name no longer listed
        // is skipped.
        if (row < 0 || row >= rowCount() || At(row).Name != names[i])
            row = Find(names[i]);
        // Null means not known yet; a type already set is kept.
        if (row < 0 || !Rows[static_cast<std::size_t>(row)].Type.isNull())
            continue;
        Rows[static_cast<std::size_t>(row)].Type = types[i];
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    }
    // One signal covers the whole span: types set in rows 4 and 9 announce 4 to 9, and the rows
    // between are merely read again.
    if (first >= 0)
        emit dataChanged(index(first, TypeColumn), index(last, TypeColumn), {Qt::DisplayRole});
}

void TFolderModel::Want(int row) const
{
    const TEntry& entry = At(row);
    // data() runs at each repaint, so without this a file still waiting for its type would be
    // asked for again and again.
    if (Asked.contains(entry.Name))
        return;
    Asked.insert(entry.Name, row);
    Wanted << entry.Name;
    // Asked for once the view has painted what it shows: data() is const, the asking is not.
    if (Wanted.size() == 1) {
        // Only the first name queues a call; those that follow in the same painting join the list.
        // Thirty new files shown at once make one signal with thirty names. The exchange empties
        // Wanted, so the next name queues a call again.
        auto* self = const_cast<TFolderModel*>(this);
        QMetaObject::invokeMethod(self, [self] { emit self->TypesWanted(std::exchange(self->Wanted, {})); },
                                  Qt::QueuedConnection);
    }
}

int TFolderModel::Find(const QString& name) const
{
    for (std::size_t row = 0; row < Rows.size(); ++row)
        if (Rows[row].Name == name)
            return static_cast<int>(row);
    return -1;
}

QModelIndex TFolderModel::BeginNaming(const QString& name)
{
    // Each entry moves down a row, so the rows in Asked are off by one until the naming ends;
    // SetTypes checks the name for that reason.
    beginInsertRows({}, 0, 0);
    TEntry folder;
    folder.Name = name;
    folder.Kind = TKind::Folder;
    Rows.insert(Rows.begin(), folder);
    NamingRow = true;
    endInsertRows();
    return index(0, NameColumn);
}

void TFolderModel::EndNaming()
{
    // Show may have ended the naming already, and row 0 would then be a real entry.
    if (!NamingRow)
        return;
    beginRemoveRows({}, 0, 0);
    Rows.erase(Rows.begin());
    NamingRow = false;
    endRemoveRows();
}

int TFolderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TFolderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TEntry& entry = At(index.row());
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return IconOf(entry.Kind);
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignTrailing | Qt::AlignVCenter));
    if (role == Qt::EditRole && index.column() == NameColumn)
        return entry.Name;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return entry.Name;
    case SizeColumn:
        return IsFolder(entry.Kind) ? QString() : ui::DataSize(entry.Size);
    case TypeColumn:
        // Painting the cell is what starts the look: it stays blank until SetTypes announces the
        // type. Folders are never asked for.
        if (entry.Type.isNull() && !IsFolder(entry.Kind))
            Want(index.row());
        return entry.Type;
    // Modified already holds local time, so it is read at offset zero to keep it from being
    // shifted twice: 3600000 shows as 01:00 on 1 January 1970 in any time zone.
    case ModifiedColumn:
        // The local time the look found, written as it stands.
        return entry.Modified == 0 && entry.Kind == TKind::Drive
                   ? QString()
                   : QLocale().toString(QDateTime::fromMSecsSinceEpoch(entry.Modified, QTimeZone(0)), QLocale::ShortFormat);
    default:
        return {};
    }
}

QVariant TFolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Qt's own file list's words.
    switch (section) {
    case NameColumn:
        return QCoreApplication::translate("QFileSystemModel", "Name");
    case SizeColumn:
        return QCoreApplication::translate("QFileSystemModel", "Size");
    case TypeColumn:
        // The third argument is part of the key by which Qt's translations are found, so it must
        // stay as it is.
        return QCoreApplication::translate("QFileSystemModel", "Type", "All other platforms");
    case ModifiedColumn:
        return QCoreApplication::translate("QFileSystemModel", "Date Modified");
    default:
        return {};
    }
}

Qt::ItemFlags TFolderModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (NamingRow && index.row() == 0 && index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TFolderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!NamingRow || role != Qt::EditRole || index.row() != 0 || index.column() != NameColumn)
        return false;
    Rows.front().Name = value.toString();
    emit dataChanged(index, index);
    emit NameGiven(Rows.front().Name);
    return true;
}

void TFolderModel::sort(int column, Qt::SortOrder order)
{
    // Rows keep their order here; the new one comes in through Show.
    emit SortAsked(column, order);
}

QModelIndexList TFolderModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                    Qt::MatchFlags flags) const
{
    // Only the search a view makes for typed letters is answered here, with or without wrapping;
    // any other goes to Qt's own.
    const Qt::MatchFlags plain = flags & ~Qt::MatchWrap;
    if (role != Qt::DisplayRole || start.column() != NameColumn || plain != Qt::MatchStartsWith || hits != 1)
        return QAbstractTableModel::match(start, role, value, hits, flags);
    const QString typed = value.toString();
    const int count = rowCount();
    const int from = std::max(0, start.row());
    // With 10 rows and a start at 7, wrapping visits 7, 8, 9, then 0 to 6; without it, only the
    // first three. An empty list gives no steps, so the remainder by `count` never divides by
    // zero.
    const int rows = flags & Qt::MatchWrap ? count : count - from;
    for (int step = 0; step < rows; ++step) {
        const int row = (from + step) % count;
        if (Rows[static_cast<std::size_t>(row)].Name.startsWith(typed, Qt::CaseInsensitive))
            return {index(row, NameColumn)};
    }
    return {};
}

}  // namespace novenar::dialog
