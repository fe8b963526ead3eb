// The reader's properties on arbitrary bytes.
#include "ReaderProperties.h"

#include "files/PuzzleFile.h"

#include <cstring>
#include <string_view>

namespace novenar::testing {

namespace {

struct Outcome {
    std::int32_t Grid[9][9] = {};
    files::ReadResult Result;
    std::string Fault;
};

Outcome ReadAll(std::string_view bytes, std::size_t chunk)
{
    Outcome out;
    files::MemorySource source(bytes, chunk);
    int lastRow = 0;
    out.Result = files::ReadPuzzle(source, [&out, &lastRow](int col, int row, int digit) {
        if (col < 0 || col > 8 || row < 0 || row > 8 || digit < 0 || digit > 9)
            out.Fault = "a cell out of range: col " + std::to_string(col) + " row " + std::to_string(row) +
                        " digit " + std::to_string(digit);
        else if (row < lastRow)
            out.Fault = "rows handed back out of order";
        else
            out.Grid[row][col] = digit;
        lastRow = row;
    });
    return out;
}

}  // namespace

std::string CheckReaderProperties(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const Outcome whole = ReadAll(text, SIZE_MAX);
    if (!whole.Fault.empty())
        return whole.Fault;
    if (whole.Result.Rows < 0 || whole.Result.Rows > 9)
        return "rows out of range: " + std::to_string(whole.Result.Rows);
    if (whole.Result.Rows < 9 && !whole.Result.Bad)
        return "fewer than nine rows but not reported";

    // Where the source's reads fall must not change what is read.
    const Outcome bytewise = ReadAll(text, 1 + size % 5);
    if (std::memcmp(whole.Grid, bytewise.Grid, sizeof whole.Grid) != 0 ||
        whole.Result.Rows != bytewise.Result.Rows || whole.Result.Bad != bytewise.Result.Bad)
        return "reading in small pieces gives another result";

    // A byte-order mark in front changes nothing, unless the bytes already start with one:
    // only the first mark is skipped.
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    if (text.substr(0, Bom.size()) != Bom) {
        const std::string marked = std::string(Bom) + std::string(text);
        const Outcome withMark = ReadAll(marked, 1 + size % 3);
        if (std::memcmp(whole.Grid, withMark.Grid, sizeof whole.Grid) != 0 ||
            whole.Result.Rows != withMark.Result.Rows || whole.Result.Bad != withMark.Result.Bad)
            return "a byte-order mark in front gives another result";
    }

    // Whatever was read, written back out, reads back to the same givens and no complaint.
    const auto written = files::FormatPuzzle(whole.Grid);
    const Outcome again = ReadAll(std::string_view(written.data(), written.size()), SIZE_MAX);
    if (again.Result.Bad || again.Result.Rows != 9)
        return "a written file does not read back cleanly";
    if (std::memcmp(whole.Grid, again.Grid, sizeof whole.Grid) != 0)
        return "a written file reads back to other givens";
    return {};
}

}  // namespace novenar::testing
