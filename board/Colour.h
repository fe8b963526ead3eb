// Font colours of the cells, as plain RGB so the board needs no toolkit.
#pragma once

#include <cstdint>

namespace novenar::board {

struct Colour {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    friend constexpr bool operator==(Colour, Colour) = default;
};

inline constexpr Colour Black{0, 0, 0};
inline constexpr Colour Red{255, 0, 0};

}  // namespace novenar::board
