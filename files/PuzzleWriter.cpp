// Writes the givens as nine lines of nine digits, each ended by CR LF.
#include "PuzzleFile.h"

namespace novenar::files {

std::array<char, PuzzleFileSize> FormatPuzzle(const std::int32_t (&givens)[9][9])
{
    std::array<char, PuzzleFileSize> bytes{};
    std::size_t at = 0;
    for (const auto& row : givens) {
        for (std::int32_t digit : row)
            bytes[at++] = static_cast<char>('0' + digit);
        bytes[at++] = '\r';
        bytes[at++] = '\n';
    }
    return bytes;
}

}  // namespace novenar::files
