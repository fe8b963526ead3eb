// The Qt side of the board's views: a cell button and the digit pop-up.
#pragma once

#include "board/Views.h"

#include <QMenu>
#include <QPushButton>

namespace novenar::ui {

// A raised 32 x 32 push button that never takes the focus and shows one cell.
class TCellButton final : public QPushButton, public board::CellView {
public:
    // tag is col + 16 * row, as the click decodes it
    TCellButton(int tag, QWidget* parent);

    int Tag() const;

    void SetCaption(const std::string& text) override;
    void SetFontSize(int points) override;
    void SetBold(bool bold) override;
    void SetFontColour(board::Colour colour) override;
};

// The pop-up of ten items: "[  ]" at position 0, then "1" to "9".
class TDigitPopup final : public QMenu, public board::DigitMenu {
public:
    explicit TDigitPopup(QWidget* parent);

    // The position of an item of this menu, which is its digit; -1 for a stranger.
    int PositionOf(QAction* item) const;

    // Shows the menu at `at` until an item is chosen or the menu is closed: the item, or null.
    QAction* Popup(const QPoint& at);

    void SetItemEnabled(int position, bool enabled) override;

private:
    QAction* Chosen = nullptr;
};

}  // namespace novenar::ui
