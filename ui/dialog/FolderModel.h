// A folder's entries as the file dialog's list shows them: a model over a vector.
#pragma once

#include "ui/dialog/disk/Looks.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

namespace novenar::dialog {

// The columns, in the order of Qt's own file list.
enum TColumn { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };

// Puts `entries` in the order a file dialog shows them: folders first, then by `column` in
// `order`, entries alike in it by name, as people read names (numbers by their value, capitals
// as small letters). Pure work, for a call off the window's thread.
void Sort(TEntries& entries, int column, Qt::SortOrder order);

// What a list shows of a folder: its entries, each with its size, type and last change, and one
// icon for each kind of entry, made once. The entries are kept in one vector, sorted elsewhere.
class TFolderModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TFolderModel(QObject* parent);

    // Shows `entries`, already sorted, in place of what is shown. With `again` (more of the same
    // folder, or the same sorted afresh) the entries the views hold (the current one, the
    // selected) stay held, found by name; otherwise the list starts anew.
    void Show(TEntries entries, bool again);
    const TEntries& Entries() const { return Rows; }
    const TEntry& At(int row) const { return Rows[static_cast<std::size_t>(row)]; }
    // The row of the entry called `name`, or -1.
    int Find(const QString& name) const;

    // The types of the files called `names`, asked for by TypesWanted.
    void SetTypes(const QStringList& names, const QStringList& types);

    // A new folder's row, at the top, its name edited until NameGiven or EndNaming.
    QModelIndex BeginNaming(const QString& name);
    void EndNaming();
    bool Naming() const { return NamingRow; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Asks for the sort (SortAsked): it is done off the window's thread, then shown.
    void sort(int column, Qt::SortOrder order) override;
    // Type-ahead: names that begin with the typed text, found in the vector itself.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

signals:
    void SortAsked(int column, Qt::SortOrder order);
    // Files shown whose types are not known yet: a file's type is looked up only once shown.
    void TypesWanted(const QStringList& names);
    // The name typed for the new folder.
    void NameGiven(const QString& name);

private:
    void Want(int row) const;

    TEntries Rows;
    bool NamingRow = false;  // row 0 is the new folder's
    mutable QHash<QString, int> Asked;  // names whose types were asked for, and the rows they were in
    mutable QStringList Wanted;         // to ask for, once the painting is done
};

}  // namespace novenar::dialog
