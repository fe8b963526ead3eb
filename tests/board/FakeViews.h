// Cell views, a digit menu and a message box that remember what the board did to them.
#pragma once

#include "board/Views.h"

#include <string>
#include <vector>

namespace novenar::testing {

struct FakeCell final : board::CellView {
    std::string Caption = "?";
    int FontSize = 8;
    bool Bold = false;
    board::Colour FontColour{1, 2, 3};  // neither black nor red until the board paints it
    int Calls = 0;

    void SetCaption(const std::string& text) override { Caption = text; ++Calls; }
    void SetFontSize(int points) override { FontSize = points; ++Calls; }
    void SetBold(bool bold) override { Bold = bold; ++Calls; }
    void SetFontColour(board::Colour colour) override { FontColour = colour; ++Calls; }
};

struct FakeMenu final : board::DigitMenu {
    bool Enabled[10] = {true, false, false, false, false, false, false, false, false, false};
    bool Touched[10] = {};

    void SetItemEnabled(int position, bool enabled) override
    {
        Enabled[position] = enabled;
        Touched[position] = true;
    }

    // "0123456789" with '.' where the item is disabled.
    std::string Offered() const
    {
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += Enabled[i] ? char('0' + i) : '.';
        return text;
    }
};

struct FakeMessages final : board::MessageView {
    std::vector<std::string> Shown;
    void ShowMessage(const std::string& text) override { Shown.push_back(text); }
};

}  // namespace novenar::testing
