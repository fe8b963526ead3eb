// Cell buttons, the board and the digit pop-up, showing what the board tells them.
#include "BoardWidgets.h"

#include "board/BoardState.h"

#include <QAccessible>
#include <QEvent>
#include <QFrame>
#include <QScopedValueRollback>

#include <utility>

namespace novenar::ui {

TCellButton::TCellButton(int tag, QWidget* parent) : QPushButton(parent)
{
    setProperty("tag", tag);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    // Connected before the window's own handler, so that the window sees where the click came from.
    connect(this, &QAbstractButton::clicked, this, [this] { ByMouse = Releasing; });
    Speak();
}

int TCellButton::Tag() const
{
    return property("tag").toInt();
}

QString TCellButton::Place() const
{
    return QStringLiteral("Строка %1, столбец %2").arg((Tag() >> 4) + 1).arg((Tag() & 0x0F) + 1);
}

void TCellButton::SetCaption(const std::string& text)
{
    Caption = text;
    setText(QString::fromStdString(text));
    Speak();
}

void TCellButton::SetFontSize(int points)
{
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
}

void TCellButton::SetBold(bool bold)
{
    Bold = bold;
    QFont f = font();
    f.setBold(bold);
    setFont(f);
    Speak();
}

void TCellButton::SetFontColour(board::Colour colour)
{
    Red = colour == board::Red;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, QColor(colour.Red, colour.Green, colour.Blue));
    setPalette(p);
    Speak();
}

void TCellButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QScopedValueRollback<bool> releasing(Releasing, true);
    QPushButton::mouseReleaseEvent(event);
}

// What a sighted player sees, in words: an empty cell shows no colour or weight, a given is
// bold, and red marks a player's digit whose row, column or box the last check found wrong.
void TCellButton::Speak()
{
    const QString digit = QString::fromStdString(Caption).trimmed();
    const int row = Tag() >> 4;
    const int col = Tag() & 0x0F;
    const QString box = QStringLiteral("Квадрат %1. ").arg(row / 3 * 3 + col / 3 + 1);
    QString name = Place() + QStringLiteral(": ");
    QString description;
    if (digit.isEmpty()) {
        name += QStringLiteral("пусто");
        description = box + QStringLiteral("Пустая клетка.");
    } else if (Bold) {
        name += digit;
        description = box + QStringLiteral("Исходная цифра.");
    } else if (Red) {
        name += digit + QStringLiteral(", ошибка");
        description = box + QStringLiteral("Ваша цифра; её строка, столбец или квадрат решены неверно.");
    } else {
        name += digit;
        description = box + QStringLiteral("Ваша цифра.");
    }
    // Each change is an event that screen readers follow: sent only for a real change.
    if (name != accessibleName())
        setAccessibleName(name);
    if (description != accessibleDescription())
        setAccessibleDescription(description);
}

TBoard::TBoard(const TCells& cells, const TPanels& panels, QWidget* parent)
    : QWidget(parent), Cells(&cells), Panels(&panels)
{
    setAccessibleName(QStringLiteral("Поле"));
}

int TBoard::BoxOf(const QWidget* panel) const
{
    for (int box = 0; box < 9; ++box)
        if (Panel(box) == panel)
            return box;
    return -1;
}

TCellButton* TBoard::SelectedCell() const
{
    return Cell(board::SelCol, board::SelRow);
}

void TBoard::AnnounceSelectedCell()
{
    if (!Focused || !QAccessible::isActive())
        return;
    if (TCellButton* cell = SelectedCell()) {
        QAccessibleEvent event(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

bool TBoard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        Focused = true;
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
    // Whoever chose the item, the mouse or a screen reader's press (which alone would leave
    // the menu open), the menu closes and the cell's command writes the digit.
    connect(this, &QMenu::triggered, this, [this](QAction* item) {
        Chosen = item;
        hide();
    });
}

QAction* TDigitPopup::Popup(const QPoint& at, bool highlightFirst)
{
    Chosen = nullptr;
    const QScopedValueRollback<bool> highlight(HighlightFirst, highlightFirst);
    exec(at);
    return std::exchange(Chosen, nullptr);
}

void TDigitPopup::showEvent(QShowEvent* event)
{
    QMenu::showEvent(event);
    if (!HighlightFirst)
        return;
    // Once shown, so that a screen reader hears the item as part of a menu on the screen.
    QMetaObject::invokeMethod(this, [this] {
        if (!isVisible())
            return;
        for (QAction* item : actions())
            if (item->isEnabled()) {
                setActiveAction(item);
                return;
            }
    }, Qt::QueuedConnection);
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
