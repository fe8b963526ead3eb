// What the board needs of the screen: a cell view, the digit menu and a message box.
#pragma once

#include "Colour.h"

#include <string>

namespace novenar::board {

// One cell's button; it only shows what the board tells it.
class CellView {
public:
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetFontSize(int points) = 0;
    virtual void SetBold(bool bold) = 0;
    virtual void SetFontColour(Colour colour) = 0;

protected:
    ~CellView() = default;
};

// The pop-up of digits: position 0 is "[  ]", positions 1..9 are the digits.
class DigitMenu {
public:
    // position is 0..9
    virtual void SetItemEnabled(int position, bool enabled) = 0;

protected:
    ~DigitMenu() = default;
};

// Shows a text modally and returns when the user has closed it.
class MessageView {
public:
    virtual void ShowMessage(const std::string& text) = 0;

protected:
    ~MessageView() = default;
};

}  // namespace novenar::board
