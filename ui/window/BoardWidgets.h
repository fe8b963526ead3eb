// The Qt side of the board's views: a cell button, a box, the board that owns them, the digit pop-up.
#pragma once

#include "board/Colour.h"
#include "board/Views.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QMenu>
#include <QPushButton>

#include <functional>
#include <string>

namespace novenar::ui {

// A raised 32 x 32 push button that never takes the focus and shows one cell.
class TCellButton final : public QPushButton, public board::CellView {
    Q_OBJECT

public:
    // col and row are 0..8
    TCellButton(int col, int row, QWidget* parent);

    int Col() const { return CellCol; }
    int Row() const { return CellRow; }
    // The cell's integer tag: its column in the low four bits, its row in the next four.
    int Tag() const { return CellCol + 16 * CellRow; }
    // "Строка 3, столбец 5": which cell this is, for the digit menu to say.
    QString Place() const;
    // Whether the last click came from the mouse, rather than a screen reader's press.
    bool ClickedByMouse() const { return ByMouse; }

    // What the cell shows, in words, for assistive technology, read from the board's own state
    // and the colour the board gave the cell: its name is its content alone ("7", "пусто",
    // "7ошибка"), one word a screen reader's review steps over with one key, and its
    // description says where it is and whose digit it holds.
    QString SpokenName() const;
    QString SpokenDescription() const;

    void SetCaption(const std::string& text) override;
    void SetFontSize(int points) override;
    void SetBold(bool bold) override;
    void SetFontColour(board::Colour colour) override;

    // Tells assistive technology of a change of name or description; while the cells are
    // quiet, once they no longer are.
    void Tell();
    // The same after the cells were quiet: the name alone, half the events, as a reader that
    // keeps what it read reads a cell afresh when it takes the focus, and reviews names.
    void TellLate();

    // Painted red by the last check, a given too.
    bool Red() const { return Colour == board::Red; }
    // A player's digit that the last check painted red.
    bool Wrong() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool Late = false;  // telling after the cells were quiet
    const int CellCol;
    const int CellRow;
    board::Colour Colour = board::Black;
    bool Releasing = false;
    bool ByMouse = false;
    QString ToldName;
    QString ToldDescription;
};

// One of the nine box panels, holding three rows of three cells inside its one-pixel border.
class TBox final : public QFrame {
    Q_OBJECT

public:
    // box is 0..8, left to right and top to bottom
    TBox(int box, QWidget* parent);

    int Index() const { return Number; }

private:
    const int Number;
};

// The nine boxes and their 81 cells, which it owns. Screen readers see it as a 9 x 9 table of
// nine named boxes, in which the selected cell has the focus whenever the keyboard focus is on
// the board.
class TBoard final : public QWidget {
    Q_OBJECT

public:
    // The client area the board is laid out in.
    static constexpr int Width = 326;
    static constexpr int Height = 310;

    // Builds the boxes and their cells and records every cell in the board's state.
    explicit TBoard(QWidget* parent);

    // col and row are 0..8
    TCellButton* Cell(int col, int row) const { return Cells[row][col]; }
    // box is 0..8
    TBox* Box(int box) const { return Boxes[box / 3][box % 3]; }
    TCellButton* SelectedCell() const;
    bool HasFocus() const { return Focused; }
    // Tells a screen reader the selected cell has the focus, so that it reads it out; only
    // while the board has the keyboard focus. Then calls Announced.
    void AnnounceSelectedCell();
    std::function<void()> Announced;
    // Whether the cell has been announced since the board last took the keyboard focus.
    bool CellAnnounced() const { return Focused && Told; }

signals:
    // A cell was clicked, by the mouse or by a screen reader's press.
    void Clicked(novenar::ui::TCellButton* cell);

protected:
    // Watches the widget that holds the keyboard focus for the board.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBox* Boxes[3][3] = {};
    TCellButton* Cells[9][9] = {};  // [row][col]
    bool Focused = false;
    bool Told = false;
};

// While one lives, cells and boxes change without a word to assistive technology, Qt's own
// word for a button's new caption or state included: a whole board written, disabled or
// enabled at once (a file opened, a disk job) would be several events a cell, a flood that a
// screen reader falls behind on and loses the window in. Once the last one ends, each cell
// whose name changed says so once, a few cells at a time, as a reader that keeps what it read
// (Orca 48) would go on reviewing the old board. The board's own events still go. Nests.
class TQuietCells final {
public:
    TQuietCells();
    ~TQuietCells();
    TQuietCells(const TQuietCells&) = delete;
    TQuietCells& operator=(const TQuietCells&) = delete;
};

// The pop-up of ten items: "[  ]" at position 0, then "1" to "9".
class TDigitPopup final : public QMenu, public board::DigitMenu {
    Q_OBJECT

public:
    explicit TDigitPopup(QWidget* parent);

    // The position of an item of this menu, which is its digit; -1 for a stranger.
    int PositionOf(QAction* item) const;

    // Shows the menu with its top-left corner at `at` until an item is chosen or the menu is
    // closed: the item, or null. A menu opened without the mouse, or while a screen reader
    // listens, highlights its first enabled item, as the keyboard would.
    QAction* Popup(const QPoint& at, bool highlightFirst);

    void SetItemEnabled(int position, bool enabled) override;

    // A screen reader's or voice control's "Press" on an item: it chooses the item, but for a
    // withheld digit and for the item highlighted as the menu opened while the highlight has
    // not moved, which is what Orca 48 presses when its click comes again (it presses what it
    // reviews rather than clicking): those choose nothing and say why.
    void Press(QAction* item);

    // Called as a menu that highlights its first item shows, before that item is highlighted.
    std::function<void()> Opened;
    // Called with the item when a choice comes to nothing and the menu stays open: a withheld
    // digit chosen, or a click that only a screen reader's second click can be (see below).
    std::function<void(QAction* item)> Refused;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void KeepItemsOffTheCorner();
    // A click on the item highlighted as the menu opened, before the highlight moved, by a
    // pointer that jumped onto it: Orca clicking once more where its review rests, on the
    // item it was just told of. A hand rests on an item before it clicks.
    bool StrayClick(QAction* item) const;
    void PointerAt(const QPoint& at);

    QAction* Chosen = nullptr;
    bool HighlightFirst = false;
    QAction* Opening = nullptr;  // highlighted as the menu opened, until another item is
    QAction* Under = nullptr;    // under the pointer
    qint64 UnderSince = 0;       // since when, by Clock
    QElapsedTimer Clock;
};

}  // namespace novenar::ui
