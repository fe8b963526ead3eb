// Cell buttons, the boxes, the board and the digit pop-up, showing what the board tells them.
#include "ui/window/BoardWidgets.h"

#include "board/BoardState.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <deque>

namespace novenar::ui {

namespace {

constexpr int BoxSize = 98;  // a box panel: 96 pixels of buttons inside a one-pixel border
constexpr int CellSize = 32;
constexpr int BoardLeft = 32;
constexpr int BoardTop = 16;
static_assert(TBoard::Width == BoardLeft + 3 * BoxSize && TBoard::Height == BoardTop + 3 * BoxSize);

// A screen reader's click lands a pixel or two from where it first pointed (Orca clicks once
// more, a pixel to the right, when it cannot tell that its first click arrived): the menu
// that click opened keeps that much of a border above and left of its items, so that the
// second click chooses nothing.
constexpr int CornerClearance = 3;
// How long a hand's pointer rests on an item before it clicks, at the least; a reader's click
// jumps there and clicks within a millisecond or two.
constexpr qint64 RestMs = 50;

// The digit menu's look, except that while a screen reader listens the keyboard may also rest
// on a digit that is withheld, so that the reader says it is there and unavailable rather
// than skipping it without a word. Choosing it still does nothing.
class TDigitMenuStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled && QAccessible::isActive())
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Qt's update handler while the cells are quiet, and the one it replaced (none: Qt's platform
// bridge), to which every other event goes on.
QAccessible::UpdateHandler Replaced = nullptr;
int QuietDepth = 0;
std::deque<QPointer<TCellButton>> Untold;  // changed while quiet, in turn to tell
bool Telling = false;                      // a turn is coming

// A few cells at a time, a short while apart, after the window's own word for the change (a
// file opened, a new board): some 160 events at once are a flood in which Orca 43 drops the
// word and the events of the user's next keys, and on a busy machine it has gone seconds
// without taking in any, more than 50 queued being a flood again. So one cell every 0.2 s, in
// reading order (the first row in under 2 s, a whole board in 16 s), and none while a menu or
// a box is up, which the reader is busy with.
constexpr int CellsPerTurn = 1;
constexpr int TurnMs = 200;

void TellATurn()
{
    Telling = false;
    const bool busy = QApplication::activePopupWidget() || QApplication::activeModalWidget();
    for (int told = 0; !busy && told < CellsPerTurn && !Untold.empty(); ++told) {
        const QPointer<TCellButton> cell = Untold.front();
        Untold.pop_front();
        if (cell)
            cell->TellLate();  // quiet again, it waits again
    }
    if (!Untold.empty() && QuietDepth == 0 && !std::exchange(Telling, true))
        QTimer::singleShot(TurnMs, qApp, &TellATurn);
}

bool InsideABoard(const QObject* object)
{
    for (const QObject* above = object ? object->parent() : nullptr; above; above = above->parent())
        if (qobject_cast<const TBoard*>(above))
            return true;
    return false;
}

void PassAllButCells(QAccessibleEvent* event)
{
    const QAccessible::Event type = event->type();
    if ((type == QAccessible::NameChanged || type == QAccessible::DescriptionChanged || type == QAccessible::StateChanged)
        && InsideABoard(event->object()))
        return;
    if (Replaced) {
        Replaced(event);
        return;
    }
    // Qt's own way to the platform is taken when no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(PassAllButCells);
}

}  // namespace

TCellButton::TCellButton(int col, int row, QWidget* parent) : QPushButton(parent), CellCol(col), CellRow(row)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    // Connected before the board's own relay, so that the window sees where the click came from.
    connect(this, &QAbstractButton::clicked, this, [this] { ByMouse = Releasing; });
    ToldName = SpokenName();
    ToldDescription = SpokenDescription();
}

QString TCellButton::Place() const
{
    return QStringLiteral("Строка %1, столбец %2").arg(CellRow + 1).arg(CellCol + 1);
}

bool TCellButton::Wrong() const
{
    return Colour == board::Red && board::Givens[CellRow][CellCol] == 0;
}

// What a sighted player sees, in words: an empty cell shows no colour or weight, a given is
// bold, and red marks a player's digit whose row, column or box the last check found wrong.
QString TCellButton::SpokenName() const
{
    const int digit = board::Values[CellRow][CellCol];
    if (digit == 0)
        return QStringLiteral("пусто");
    // Run together: a reader's review steps over a word at a time, and Orca speaks a hyphen.
    return Wrong() ? QStringLiteral("%1ошибка").arg(digit) : QString::number(digit);
}

QString TCellButton::SpokenDescription() const
{
    const QString place = Place() + QStringLiteral(", квадрат %1. ").arg(CellRow / 3 * 3 + CellCol / 3 + 1);
    if (board::Values[CellRow][CellCol] == 0)
        return place + QStringLiteral("Пустая клетка.");
    if (board::Givens[CellRow][CellCol] != 0)
        return place + QStringLiteral("Исходная цифра.");
    if (Wrong())
        return place + QStringLiteral("Ваша цифра; её строка, столбец или квадрат решены неверно.");
    return place + QStringLiteral("Ваша цифра.");
}

void TCellButton::SetCaption(const std::string& text)
{
    setText(QString::fromStdString(text));
    Tell();
}

void TCellButton::SetFontSize(int points)
{
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
}

void TCellButton::SetBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    setFont(f);
    Tell();
}

void TCellButton::SetFontColour(board::Colour colour)
{
    Colour = colour;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, QColor(colour.Red, colour.Green, colour.Blue));
    setPalette(p);
    Tell();
}

void TCellButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QScopedValueRollback<bool> releasing(Releasing, true);
    QPushButton::mouseReleaseEvent(event);
}

// Each change is an event that screen readers follow: sent only for a real change.
void TCellButton::Tell()
{
    if (QuietDepth > 0) {
        if (std::find(Untold.begin(), Untold.end(), this) == Untold.end())
            Untold.emplace_back(this);
        return;
    }
    const QString name = SpokenName();
    const QString description = SpokenDescription();
    if (name != ToldName) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (description != ToldDescription && !Late) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    ToldName = name;
    ToldDescription = description;
}

void TCellButton::TellLate()
{
    const QScopedValueRollback<bool> late(Late, true);
    Tell();
}

TQuietCells::TQuietCells()
{
    if (QuietDepth++ == 0)
        Replaced = QAccessible::installUpdateHandler(PassAllButCells);
}

TQuietCells::~TQuietCells()
{
    if (--QuietDepth > 0)
        return;
    QAccessible::installUpdateHandler(Replaced);
    std::sort(Untold.begin(), Untold.end(), [](const QPointer<TCellButton>& a, const QPointer<TCellButton>& b) {
        return (a ? a->Tag() : -1) < (b ? b->Tag() : -1);
    });
    if (!Untold.empty() && !std::exchange(Telling, true))
        QTimer::singleShot(TurnMs, qApp, &TellATurn);
}

TBox::TBox(int box, QWidget* parent) : QFrame(parent), Number(box)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    const int I = box / 3;
    const int J = box % 3;
    setGeometry(BoardLeft + BoxSize * J, BoardTop + BoxSize * I, BoxSize, BoxSize);
    setAccessibleName(QStringLiteral("Квадрат %1").arg(box + 1));
    setAccessibleDescription(
        QStringLiteral("Строки %1–%2, столбцы %3–%4").arg(3 * I + 1).arg(3 * I + 3).arg(3 * J + 1).arg(3 * J + 3));
}

TBoard::TBoard(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Поле"));
    // Covers the client area, so that the boxes keep their places in it.
    setGeometry(0, 0, Width, Height);
    for (int I = 0; I < 3; ++I)
        for (int J = 0; J < 3; ++J) {
            auto* box = new TBox(3 * I + J, this);
            Boxes[I][J] = box;
            // The buttons sit in the box's client area, inside its border.
            auto* inside = new QWidget(box);
            inside->setGeometry(box->contentsRect());
            for (int K = 0; K < 3; ++K)
                for (int L = 0; L < 3; ++L) {
                    const int row = 3 * I + K;
                    const int col = 3 * J + L;
                    auto* cell = new TCellButton(col, row, inside);
                    cell->setGeometry(CellSize * L, CellSize * K, CellSize, CellSize);
                    Cells[row][col] = cell;
                    board::Buttons[row][col] = cell;
                    connect(cell, &QPushButton::clicked, this, [this, cell] { emit Clicked(cell); });
                }
        }
}

TCellButton* TBoard::SelectedCell() const
{
    return Cell(board::SelCol, board::SelRow);
}

void TBoard::AnnounceSelectedCell()
{
    if (!Focused)
        return;
    // Told all the same when nobody listens: a reader that starts later hears what the window
    // says next without waiting for the focus to come back.
    if (TCellButton* cell = SelectedCell(); cell && QAccessible::isActive()) {
        QAccessibleEvent event(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
    Told = true;
    if (Announced)
        Announced();
}

bool TBoard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        Focused = true;
        Told = false;
        // Qt tells of the focus on the holder itself after this, and a pop-up's end or a box's
        // end brings the focus back: the cell is announced once all that is done.
        QMetaObject::invokeMethod(this, &TBoard::AnnounceSelectedCell, Qt::QueuedConnection);
    } else if (event->type() == QEvent::FocusOut) {
        Focused = false;
    }
    return QWidget::eventFilter(watched, event);
}

TDigitPopup::TDigitPopup(QWidget* parent) : QMenu(parent)
{
    Clock.start();
    auto* style = new TDigitMenuStyle;
    style->setParent(this);
    setStyle(style);
    // Whoever chose the item, the mouse or a screen reader's press (which alone would leave
    // the menu open), the menu closes and the cell's command writes the digit.
    connect(this, &QMenu::triggered, this, [this](QAction* item) {
        Chosen = item;
        hide();
    });
    connect(this, &QMenu::hovered, this, [this](QAction* item) {
        if (item != Opening)
            Opening = nullptr;
    });
}

QAction* TDigitPopup::Popup(const QPoint& at, bool highlightFirst)
{
    Chosen = nullptr;
    Opening = nullptr;
    Under = nullptr;
    KeepItemsOffTheCorner();
    const QScopedValueRollback<bool> highlight(HighlightFirst, highlightFirst || QAccessible::isActive());
    exec(at);
    return std::exchange(Chosen, nullptr);
}

// Only what the style's own frame and margins leave short of the clearance is added, so a
// style that has them already looks as it always did.
void TDigitPopup::KeepItemsOffTheCorner()
{
    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
    const int left = std::max(0, CornerClearance - frame - style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, this));
    const int top = std::max(0, CornerClearance - frame - style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, this));
    if (contentsMargins() != QMargins(left, top, 0, 0))
        setContentsMargins(left, top, 0, 0);
}

void TDigitPopup::showEvent(QShowEvent* event)
{
    QMenu::showEvent(event);
    if (!HighlightFirst)
        return;
    // Whose menu it is, before its first item: a screen reader hearing of the item's focus
    // right after the menu's own would skip the menu's.
    if (Opened)
        Opened();
    // Once shown, so that a screen reader hears the item as part of a menu on the screen.
    QMetaObject::invokeMethod(this, [this] {
        if (!isVisible())
            return;
        for (QAction* item : actions())
            if (item->isEnabled()) {
                setActiveAction(item);
                Opening = item;
                return;
            }
    }, Qt::QueuedConnection);
}

// Return on a withheld digit leaves the menu open, as Qt does, and says why.
void TDigitPopup::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool chooses = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select
        || (key == Qt::Key_Space && style()->styleHint(QStyle::SH_Menu_SpaceActivatesItem, nullptr, this));
    if (chooses && activeAction() && !activeAction()->isEnabled() && Refused)
        Refused(activeAction());
    QMenu::keyPressEvent(event);
}

void TDigitPopup::enterEvent(QEnterEvent* event)
{
    PointerAt(event->position().toPoint());
    QMenu::enterEvent(event);
}

void TDigitPopup::mouseMoveEvent(QMouseEvent* event)
{
    PointerAt(event->position().toPoint());
    QMenu::mouseMoveEvent(event);
}

// Timed by the program's own clock: a jump and its click come in one batch and are taken in
// within a millisecond, while Qt may fold the jump's move into its entering the menu.
void TDigitPopup::PointerAt(const QPoint& at)
{
    if (QAction* item = actionAt(at); item != Under) {
        Under = item;
        UnderSince = Clock.elapsed();
    }
}

bool TDigitPopup::StrayClick(QAction* item) const
{
    return item && item == Opening && (item != Under || Clock.elapsed() - UnderSince < RestMs);
}

// A press on the border, beside every item, on a withheld digit or a stray click neither
// chooses nor closes anything (Qt 6.8 closes the menu for a withheld one), and leaves the
// highlighted item as it was (Qt would take the highlight away).
void TDigitPopup::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    QAction* item = actionAt(at);
    if (rect().contains(at) && (!item || !item->isEnabled() || StrayClick(item))) {
        event->accept();
        if (item && Refused)
            Refused(item);
        return;
    }
    QMenu::mousePressEvent(event);
}

void TDigitPopup::Press(QAction* item)
{
    if (!isVisible() || actions().indexOf(item) < 0)
        return;
    if (!item->isEnabled() || item == Opening) {
        if (Refused)
            Refused(item);
        return;
    }
    item->trigger();
}

int TDigitPopup::PositionOf(QAction* item) const
{
    return static_cast<int>(actions().indexOf(item));
}

void TDigitPopup::SetItemEnabled(int position, bool enabled)
{
    actions().at(position)->setEnabled(enabled);
}

}  // namespace novenar::ui
