// The board, its boxes and cells, and the window with its digit menu, as screen readers see them.
#include "ui/access/Accessible.h"

#include "ui/access/Announcer.h"
#include "ui/window/BoardWidgets.h"
#include "ui/window/MainUn.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWindow>

#include <memory>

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
    QAccessibleInterface* parent() const override { return Of(Board->Panel(rowIndex() / 3 * 3 + columnIndex() / 3)); }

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
    int columnIndex() const override { return Cell()->Tag() & 0x0F; }
    int rowIndex() const override { return Cell()->Tag() >> 4; }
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
    TBoxAccessible(QFrame* panel, TBoard* board) : QAccessibleWidget(panel, QAccessible::Grouping), Board(board) {}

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
    // Asked each time: Qt may ask for this interface while the window is still building the board.
    TCellButton* Cell(int index) const
    {
        const int box = Board->BoxOf(widget());
        return box < 0 ? nullptr : Board->Cell(box % 3 * 3 + index % 3, box / 3 * 3 + index / 3);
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
            area |= QRect(Board()->Panel(box)->mapToGlobal(QPoint(0, 0)), Board()->Panel(box)->size());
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

// What the window last said: a notification with no place on the screen.
class TAnnouncerAccessible final : public QAccessibleObject {
public:
    explicit TAnnouncerAccessible(TAnnouncer* announcer) : QAccessibleObject(announcer) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Announcer()->Text() : QString(); }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !Announcer()->Shown();
        state.offscreen = true;
        return state;
    }
    QAccessibleInterface* parent() const override { return Of(Announcer()->parent()); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    TAnnouncer* Announcer() const { return static_cast<TAnnouncer*>(object()); }
};

// The window, with the digit menu among its children while it is shown (Qt leaves a pop-up
// out of every list of children, though the menu names the window as its parent), and its
// last notification once there is one.
class TFormAccessible final : public QAccessibleWidget {
public:
    explicit TFormAccessible(TMainForm* form) : QAccessibleWidget(form, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(Extra().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        const QList<QObject*> extra = Extra();
        if (index >= own && index - own < extra.size())
            return Of(extra[index - own]);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int at = static_cast<int>(Extra().indexOf(child->object()));
        return at >= 0 ? QAccessibleWidget::childCount() + at : QAccessibleWidget::indexOfChild(child);
    }

private:
    TMainForm* Form() const { return static_cast<TMainForm*>(widget()); }
    QList<QObject*> Extra() const
    {
        QList<QObject*> extra;
        if (Form()->PopupMenu1 && Form()->PopupMenu1->isVisible())
            extra << Form()->PopupMenu1;
        if (Form()->Announcer && Form()->Announcer->Shown())
            extra << Form()->Announcer;
        return extra;
    }
};

// Keys typed at speed under a screen reader. Qt's AT-SPI bridge holds every key back until the
// reader has seen it, then posts a copy of it to the window that had the focus when it was
// typed. Two things then went wrong:
// - The menu bar takes Alt from the key as typed, not from the copy, so Alt ran ahead of the
//   keys before it: their copies, coming between Alt's press and release, undid it, and with
//   Alt's own copy it closed the menu bar it had opened. So the menu bar is given Alt only as
//   a key reaches a widget, in its turn with every other key, with or without a bridge.
// - A copy sent to a window that has lost the focus since (a menu that closed) was lost; it
//   goes where the key would go now. When the reader is slow to answer, the bridge posts all
//   the keys it holds at once, so the next key may come before the window system has moved the
//   focus away from the closed menu.
class TKeyOrder final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Giving)
            return QObject::eventFilter(watched, event);
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            AltDown = false;
        } else if (type == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
            event->accept();  // not on to the widget's parents either
            return true;      // the menu bar's own early look at Alt
        } else if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                QWindow* now = event->spontaneous() ? nullptr : KeyWindow();
                if (now && now != window) {
                    const std::unique_ptr<QEvent> copy(event->clone());
                    QCoreApplication::sendEvent(now, copy.get());
                    return true;
                }
            } else if (watched == FirstReceiver()) {
                if (type == QEvent::KeyPress) {
                    // Alt alone: a copy of the press, unlike the key as typed, has no Alt modifier yet.
                    AltDown = key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier
                        && !key->isAutoRepeat();
                } else if (key->key() == Qt::Key_Alt && AltDown) {
                    AltDown = false;
                    GiveAlt(static_cast<QWidget*>(watched));
                    event->accept();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The widget a window hands a key to, before it goes up to the widget's parents.
    static QObject* FirstReceiver()
    {
        if (QWidget* grabber = QWidget::keyboardGrabber())
            return grabber;
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget();
    }

    // The window a key typed now would go to. Asked of the widgets first: a menu that has just
    // closed may still be the focus window until the window system says otherwise.
    static QWindow* KeyWindow()
    {
        if (auto* widget = qobject_cast<QWidget*>(FirstReceiver()))
            if (QWindow* window = widget->window()->windowHandle())
                return window;
        return QGuiApplication::focusWindow();
    }

    // Alt pressed and released with nothing between: the menu bar's own Alt, as Qt gives it.
    void GiveAlt(QWidget* to)
    {
        const QScopedValueRollback<bool> giving(Giving, true);
        // Qt reads a modifier key's own modifier flipped: this override reads as Alt with Alt held.
        QKeyEvent arm(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &arm);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &release);
    }

    bool AltDown = false;
    bool Giving = false;
};

// None of the window's classes declares its own meta-object, so each is asked for by the
// name of the Qt class it derives from.
QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (auto* announcer = dynamic_cast<TAnnouncer*>(object))
        return new TAnnouncerAccessible(announcer);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("QPushButton")) {
        auto* cell = dynamic_cast<TCellButton*>(widget);
        for (QWidget* above = widget->parentWidget(); cell && above; above = above->parentWidget())
            if (auto* board = dynamic_cast<TBoard*>(above))
                return new TCellAccessible(cell, board);
    } else if (className == QLatin1String("QFrame")) {
        if (auto* board = dynamic_cast<TBoard*>(widget->parentWidget()))
            return new TBoxAccessible(static_cast<QFrame*>(widget), board);
    } else if (className == QLatin1String("QWidget")) {
        if (auto* board = dynamic_cast<TBoard*>(widget))
            return new TBoardAccessible(board);
    } else if (className == QLatin1String("QMainWindow")) {
        if (auto* form = dynamic_cast<TMainForm*>(widget))
            return new TFormAccessible(form);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        qApp->installEventFilter(new TKeyOrder(qApp));
        return true;
    }();
    (void)installed;
}

}  // namespace novenar::ui
