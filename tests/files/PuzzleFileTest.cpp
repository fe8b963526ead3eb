// The puzzle file's reader and writer, fed byte strings.
#include "files/IoError.h"
#include "files/PuzzleFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace novenar::testing {
namespace {

using files::MemorySource;
using files::ReadPuzzle;
using Grid = std::array<std::string, 9>;  // '.' for a cell the reader never wrote

// What one run of the reader yields: the cells it handed on, and its own verdict on how many rows
// it got through and whether any input was bad.
struct Read {
    Grid Cells;
    files::ReadResult Result;
};

// Feeds the reader at most `chunk` bytes at a time; the default hands over everything at once. The
// callback gets the column first, the grid is indexed by row first, and `at` throws if the reader
// ever names a cell outside the 9x9 grid.
Read ReadBytes(std::string_view bytes, std::size_t chunk = SIZE_MAX)
{
    Read read;
    read.Cells.fill(".........");
    MemorySource source(bytes, chunk);
    read.Result = ReadPuzzle(source, [&read](int col, int row, int digit) {
        read.Cells.at(row).at(col) = static_cast<char>('0' + digit);
    });
    return read;
}

// Every row gets `end`, the last one too, so nine rows with "\r\n" make 9 * (9 + 2) = 99 bytes.
std::string Lines(const Grid& rows, std::string_view end)
{
    std::string text;
    for (const std::string& row : rows)
        text += row + std::string(end);
    return text;
}

const Grid Puzzle = {
    "530070000", "600195000", "098000060", "800060003", "400803001",
    "700020006", "060000280", "000419005", "000080079",
};

// `cells` holds dots wherever the reader must hand nothing on, which tells a skipped cell from one
// read as 0.
struct FileCase {
    const char* name;
    std::string bytes;
    Grid cells;
    int rows;
    bool bad;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

Grid FirstRows(int n)
{
    Grid grid;
    for (int row = 0; row < 9; ++row)
        grid[row] = row < n ? Puzzle[row] : ".........";
    return grid;
}

// Takes its text by value, so the shared Saved stays as it is.
std::string Replace(std::string text, std::size_t at, char c)
{
    text[at] = c;
    return text;
}

// Puzzle, Saved and Bom must stay defined above Cases: they are initialised in order of
// definition, and each is built from those before it.
const std::string Saved = Lines(Puzzle, "\r\n");
const std::string Bom = "\xEF\xBB\xBF";

// Offsets count 11 bytes a row: 2 * 11 + 4 is row 2, column 4, and 47 is four rows and three
// digits. A line of fewer than nine characters ends the read and hands on none of its cells. A
// long enough line with a character that is no digit keeps the cells before it, still counts as a
// row, and the read goes on with Bad set. The end mark is a separate char because "\x1a000" would
// take the zeros into the escape.
const FileCase Cases[] = {
    {"CrLf", Saved, Puzzle, 9, false},
    {"CrAlone", Lines(Puzzle, "\r"), Puzzle, 9, false},
    {"LfAlone", Lines(Puzzle, "\n"), Puzzle, 9, false},
    {"NoEndAfterTheLastLine", Saved.substr(0, 97), Puzzle, 9, false},
    {"TwelveDigitsOnALine", "123" + Saved.substr(0, 9) + "456\r\n" + Saved.substr(11),
     {"123530070", "600195000", "098000060", "800060003", "400803001",
      "700020006", "060000280", "000419005", "000080079"}, 9, false},
    {"EightDigitsStopsTheRead", Saved.substr(0, 22) + Saved.substr(23), FirstRows(2), 2, true},
    {"LetterInTheFifthColumnOfRow2", Replace(Saved, 2 * 11 + 4, 'x'),
     {"530070000", "600195000", "0980.....", "800060003", "400803001",
      "700020006", "060000280", "000419005", "000080079"}, 9, true},
    {"EmptyFile", "", FirstRows(0), 0, true},
    {"ExtraLinesAreIgnored", Saved + "123456789\r\nnonsense\r\n", Puzzle, 9, false},
    {"EndMarkStartingRow4", Saved.substr(0, 44) + '\x1a' + Saved.substr(44), FirstRows(4), 4, true},
    {"EndMarkMidLineShortensIt", Saved.substr(0, 47) + '\x1a' + "000\r\n", FirstRows(4), 4, true},
    {"EndMarkAfterNineLines", Saved + '\x1a', Puzzle, 9, false},
    {"FewerThanNineLines", Saved.substr(0, 77), FirstRows(7), 7, true},
    {"BlankLineIsShort", "\r\n" + Saved, FirstRows(0), 0, true},
    {"ByteOrderMarkWithLf", Bom + Lines(Puzzle, "\n"), Puzzle, 9, false},
    {"ByteOrderMarkAlone", Bom, FirstRows(0), 0, true},
    {"SecondByteOrderMarkIsData", Bom + Bom + Saved, {".........", "600195000", "098000060", "800060003",
      "400803001", "700020006", "060000280", "000419005", "000080079"}, 9, true},
    {"ByteOrderMarkOnALaterLineIsData", Saved.substr(0, 11) + Bom + Saved.substr(11), {"530070000", ".........",
      "098000060", "800060003", "400803001", "700020006", "060000280", "000419005", "000080079"}, 9, true},
    {"HalfAByteOrderMarkIsData", "\xEF\xBB" + Saved, {".........", "600195000", "098000060", "800060003",
      "400803001", "700020006", "060000280", "000419005", "000080079"}, 9, true},
    {"SpaceIsNotADigit", Replace(Saved, 0, ' '), {".........", "600195000", "098000060", "800060003",
      "400803001", "700020006", "060000280", "000419005", "000080079"}, 9, true},
};

class ReadTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadTest, ReadsByTheRules)
{
    const FileCase& c = GetParam();
    // Whole, and a byte at a time: where the source's reads fall must not matter.
    for (std::size_t chunk : {SIZE_MAX, std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(chunk);
        // Chunks of 7 drift against the 11-byte rows: the third ends after byte 20, the CR of row
        // 1, so its LF arrives in the next read and must not count as an empty line.
        const Read read = ReadBytes(c.bytes, chunk);
        EXPECT_EQ(read.Cells, c.cells);
        EXPECT_EQ(read.Result.Rows, c.rows);
        EXPECT_EQ(read.Result.Bad, c.bad);
    }
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, ReadTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteTest, WritesNinetyNineBytesThatReadBack)
{
    std::int32_t givens[9][9];
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col)
            givens[row][col] = Puzzle[row][col] - '0';

    const auto bytes = files::FormatPuzzle(givens);
    const std::string written(bytes.begin(), bytes.end());

    EXPECT_EQ(written, Saved);
    ASSERT_EQ(written.size(), 99u);
    const Read read = ReadBytes(written);
    EXPECT_EQ(read.Cells, Puzzle);
    EXPECT_FALSE(read.Result.Bad);
}

// Hands out `Total` bytes of one line that never ends, counting how much was asked for at once.
class EndlessLine final : public files::ByteSource {
public:
    explicit EndlessLine(std::uint64_t total) : Left(total) {}

    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        Largest = std::max(Largest, capacity);
        // The minimum is taken in 64 bits before narrowing, and is 0 once Left runs out, which the
        // reader takes as the end of the file.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, Left));
        std::fill(buffer, buffer + n, '7');
        Left -= n;
        return n;
    }

    std::uint64_t Left;
    std::size_t Largest = 0;
};

TEST(ReadHugeTest, LineWithoutAnEndIsSkippedInBoundedMemory)
{
    EndlessLine source(std::uint64_t{1} << 30);  // a gigabyte on one line
    int cells = 0;
    const files::ReadResult result = ReadPuzzle(source, [&cells](int, int, int) { ++cells; });

    EXPECT_EQ(source.Left, 0u) << "the whole line is skipped";
    EXPECT_EQ(result.Rows, 1);
    EXPECT_TRUE(result.Bad) << "the next line finds the end of the file";
    EXPECT_EQ(cells, 9);
    EXPECT_LE(source.Largest, std::size_t{64 * 1024}) << "the reader holds one small buffer, whatever the file";
}

// Gives the first bytes of a file, then fails as a disk might.
class FailingSource final : public files::ByteSource {
public:
    explicit FailingSource(std::string_view bytes) : Bytes(bytes) {}

    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        // Throws where a source at its end would return 0, so the failure can't pass for a short
        // file.
        if (Bytes.empty())
            throw files::IoError("Input/output error");
        const std::size_t n = std::min(capacity, Bytes.size());
        std::copy_n(Bytes.data(), n, buffer);
        Bytes.remove_prefix(n);
        return n;
    }

private:
    std::string_view Bytes;
};

TEST(ReadFailureTest, FailureEndsTheReadAndKeepsWhatWasHandedOn)
{
    // The view is cut from Saved itself; Saved.substr would make a temporary string that dies
    // before the source reads it.
    FailingSource source(std::string_view(Saved).substr(0, 35));  // three lines and two digits
    Grid cells;
    cells.fill(".........");
    try {
        ReadPuzzle(source, [&cells](int col, int row, int digit) { cells.at(row).at(col) = char('0' + digit); });
        FAIL() << "the failure was swallowed";
    } catch (const files::IoError& error) {
        EXPECT_STREQ(error.what(), "Input/output error");
    }
    // The "80" that began row 3 is missing: a line cut off by the failure hands on no cells.
    EXPECT_EQ(cells, FirstRows(3));
}

}  // namespace
}  // namespace novenar::testing
