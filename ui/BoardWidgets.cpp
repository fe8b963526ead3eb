// Cell buttons and the digit pop-up, showing what the board tells them.
#include "BoardWidgets.h"

#include <utility>

namespace novenar::ui {

namespace {

QString SpokenName(int tag, const QString& caption)
{
    const QString digit = caption.trimmed().isEmpty() ? QStringLiteral("пусто") : caption;
    return QStringLiteral("Строка %1, столбец %2: %3").arg((tag >> 4) + 1).arg((tag & 0x0F) + 1).arg(digit);
}

}  // namespace

TCellButton::TCellButton(int tag, QWidget* parent) : QPushButton(parent)
{
    setProperty("tag", tag);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setAccessibleName(SpokenName(tag, QString()));
}

int TCellButton::Tag() const
{
    return property("tag").toInt();
}

void TCellButton::SetCaption(const std::string& text)
{
    const QString caption = QString::fromStdString(text);
    setText(caption);
    setAccessibleName(SpokenName(Tag(), caption));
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
}

void TCellButton::SetFontColour(board::Colour colour)
{
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, QColor(colour.Red, colour.Green, colour.Blue));
    setPalette(p);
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

QAction* TDigitPopup::Popup(const QPoint& at)
{
    Chosen = nullptr;
    exec(at);
    return std::exchange(Chosen, nullptr);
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
