// The board, its boxes and cells, and the window with its digit menu, as screen readers see them.
#include "ui/access/Accessible.h"

#include "ui/access/Announcer.h"
#include "ui/access/KeyOrder.h"
#include "ui/access/PopupFocus.h"
#include "ui/access/PopupMenuAccessible.h"
#include "ui/window/BoardWidgets.h"
#include "ui/window/MainUn.h"

#include <QAccessibleWidget>

namespace novenar::ui {

namespace {

QAccessibleInterface* Of(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// A cell: a push button whose press opens the digit menu, with its place in the board's table.
// It holds the focus in a screen reader's eyes while it is the selected cell and the board has
// the keyboard focus, as the current item of a list does; its widget never takes that focus.
class TCellAccessible final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    TCellAccessible(TCellButton* cell, TBoard* board) : QAccessibleWidget(cell, QAccessible::PushButton), Board(board) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return Cell()->SpokenName();
        if (t == QAccessible::Description)
            return Cell()->SpokenDescription();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = Cell()->isDown();
        state.focused = Board->HasFocus() && Board->SelectedCell() == Cell();
        return state;
    }

    // The box, not the bare widget that lays its buttons out.
    QAccessibleInterface* parent() const override { return Of(Board->Box(rowIndex() / 3 * 3 + columnIndex() / 3)); }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && Cell()->isEnabled())
            Cell()->animateClick();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return Cell()->Col(); }
    int rowIndex() const override { return Cell()->Row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return Of(Board); }

private:
    TCellButton* Cell() const { return static_cast<TCellButton*>(widget()); }
    TBoard* Board;
};

// A box: a named group of its nine cells, row by row.
class TBoxAccessible final : public QAccessibleWidget {
public:
    TBoxAccessible(TBox* box, TBoard* board) : QAccessibleWidget(box, QAccessible::Grouping), Board(board) {}

    int childCount() const override { return 9; }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < 9 ? Of(Cell(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int index = 0; index < 9; ++index)
            if (child->object() == Cell(index))
                return index;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int index = 0; index < 9; ++index)
            if (TCellButton* cell = Cell(index); cell && QRect(cell->mapToGlobal(QPoint(0, 0)), cell->size()).contains(x, y))
                return Of(cell);
        return nullptr;
    }

private:
    // Asked each time: Qt may ask for this interface while the board is still building its cells.
    TCellButton* Cell(int index) const
    {
        const int box = static_cast<TBox*>(widget())->Index();
        return Board->Cell(box % 3 * 3 + index % 3, box / 3 * 3 + index / 3);
    }
    TBoard* Board;
};

// The board: a 9 x 9 table whose children are its nine boxes. Qt finds a cell by its row and
// column through this interface; a cell's row and column come from the cell itself.
class TBoardAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TBoardAccessible(TBoard* board) : QAccessibleWidget(board, QAccessible::Table) {}

    // The boxes' area: the widget itself spans the whole client area.
    QRect rect() const override
    {
        QRect area;
        for (int box = 0; box < 9; ++box)
            area |= QRect(Board()->Box(box)->mapToGlobal(QPoint(0, 0)), Board()->Box(box)->size());
        return area;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    int columnCount() const override { return 9; }
    int rowCount() const override { return 9; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        TCellButton* cell = row >= 0 && row < 9 && column >= 0 && column < 9 ? Board()->Cell(column, row) : nullptr;
        return cell ? Of(cell) : nullptr;
    }
    QString columnDescription(int column) const override { return QStringLiteral("Столбец %1").arg(column + 1); }
    QString rowDescription(int row) const override { return QStringLiteral("Строка %1").arg(row + 1); }
    int selectedCellCount() const override { return 0; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    TBoard* Board() const { return static_cast<TBoard*>(widget()); }
};

// The window, with the digit menu among its children while it is shown (Qt leaves a pop-up
// out of every list of children, though the menu names the window as its parent), and its
// last notification once there is one.
class TFormAccessible final : public TAnnouncingWindowAccessible {
public:
    explicit TFormAccessible(TMainForm* form) : TAnnouncingWindowAccessible(form, QAccessible::Window) {}

protected:
    QList<QObject*> Extra() const override
    {
        auto* form = static_cast<TMainForm*>(widget());
        if (form->PopupMenu1 && form->PopupMenu1->isVisible())
            return {form->PopupMenu1};
        return {};
    }
};

// The board found above a widget of its, if any.
TBoard* BoardAbove(const QWidget* widget)
{
    for (QWidget* above = widget->parentWidget(); above; above = above->parentWidget())
        if (auto* board = qobject_cast<TBoard*>(above))
            return board;
    return nullptr;
}

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* cell = qobject_cast<TCellButton*>(object))
        if (TBoard* board = BoardAbove(cell))
            return new TCellAccessible(cell, board);
    if (auto* box = qobject_cast<TBox*>(object))
        if (auto* board = qobject_cast<TBoard*>(box->parentWidget()))
            return new TBoxAccessible(box, board);
    if (auto* board = qobject_cast<TBoard*>(object))
        return new TBoardAccessible(board);
    if (auto* form = qobject_cast<TMainForm*>(object))
        return new TFormAccessible(form);
    if (auto* menu = qobject_cast<TDigitPopup*>(object))
        return NewPopupMenuAccessible(menu, [menu](QAction* item) { menu->Press(item); });
    return nullptr;
}

}  // namespace

void InstallAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    InstallKeyOrder();
    KeepReadersInPopups();
}

}  // namespace novenar::ui
