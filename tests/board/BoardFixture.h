// A fresh board wired to fake cells, with helpers to write whole grids as nine strings.
#pragma once

#include "FakeViews.h"
#include "board/BoardState.h"
#include "board/Cells.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace novenar::testing {

using Grid = std::array<std::string, 9>;  // nine rows of nine digits, '0' or '.' for empty

class BoardFixture : public ::testing::Test {
protected:
    FakeCell Cells[9][9];

    void SetUp() override
    {
        using namespace board;
        for (int row = 0; row < Size; ++row)
            for (int col = 0; col < Size; ++col) {
                Buttons[row][col] = &Cells[row][col];
                Values[row][col] = 0;
                Givens[row][col] = 0;
            }
        EditMode = true;
        HintMode = false;
        SelCol = SelRow = 0;
        FilledCount = 0;
    }

    FakeCell& Cell(int col, int row) { return Cells[row][col]; }

    // Writes every digit of grid through SetCell in the current mode.
    static void Write(const Grid& grid)
    {
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col) {
                const char c = grid[row][col];
                if (c >= '1' && c <= '9')
                    board::SetCell(col, row, c - '0');
            }
    }

    // Givens typed in the Editor, then the player's digits in the plain game.
    static void Play(const Grid& givens, const Grid& entries)
    {
        board::EditMode = true;
        Write(givens);
        board::EditMode = false;
        Write(entries);
    }

    static int NonZeroValues()
    {
        int n = 0;
        for (auto& row : board::Values)
            for (int v : row)
                n += v != 0;
        return n;
    }
};

inline const Grid Empty = {
    ".........", ".........", ".........", ".........", ".........",
    ".........", ".........", ".........", ".........",
};

// A solved grid used by several tests.
inline const Grid Solved = {
    "534678912", "672195348", "198342567", "859761423", "426853791",
    "713924856", "961537284", "287419635", "345286179",
};

}  // namespace novenar::testing
