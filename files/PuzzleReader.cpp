// Reads a puzzle file byte by byte, by the rules of the old text-file reader.
#include "PuzzleFile.h"

#include <cstring>

namespace novenar::files {

namespace {

constexpr char Cr = 13;
constexpr char Lf = 10;
constexpr char EndMark = 26;  // nothing after it is ever read
constexpr char ByteOrderMark[] = {'\xEF', '\xBB', '\xBF'};

// The first of CR, LF or the end mark in [begin, end), or end. Each search is cut short by
// the one before, so a long line costs a few memchr passes over each buffer, not a byte loop.
const char* FindStop(const char* begin, const char* end)
{
    const char* stop = end;
    for (char c : {Cr, Lf, EndMark})
        if (const void* found = std::memchr(begin, c, static_cast<std::size_t>(stop - begin)))
            stop = static_cast<const char*>(found);
    return stop;
}

class LineReader {
public:
    explicit LineReader(ByteSource& source) : Source(source) {}

    // Editors that save "UTF-8 with BOM" put these three bytes before the first line.
    void SkipByteOrderMark()
    {
        while (End < sizeof ByteOrderMark && !Drained) {
            const std::size_t n = Source.Read(Buffer + End, sizeof Buffer - End);
            Drained = n == 0;
            End += n;
        }
        if (End >= sizeof ByteOrderMark && std::memcmp(Buffer, ByteOrderMark, sizeof ByteOrderMark) == 0)
            Pos = sizeof ByteOrderMark;
    }

    // The end is the physical end or an end mark standing next.
    bool AtEnd()
    {
        const int c = Peek();
        return c < 0 || c == EndMark;
    }

    // The line's first characters, at most nine; stops before a line end or an end mark.
    int ReadStart(char (&line)[9])
    {
        int n = 0;
        while (n < 9) {
            const int c = Peek();
            if (c < 0 || c == Cr || c == Lf || c == EndMark)
                break;
            line[n++] = static_cast<char>(c);
            ++Pos;
        }
        return n;
    }

    // Skips past the line end: CR, CR LF, or LF alone. Stops before an end mark.
    // A lone LF ends a line as well, since that is how most editors end lines today.
    void SkipRest()
    {
        for (;;) {
            if (Pos == End && !Fill())
                return;
            Pos = static_cast<std::size_t>(FindStop(Buffer + Pos, Buffer + End) - Buffer);
            if (Pos == End)
                continue;
            const char c = Buffer[Pos];
            if (c == EndMark)
                return;
            ++Pos;
            if (c == Cr && Peek() == Lf)
                ++Pos;
            return;
        }
    }

private:
    int Peek()
    {
        if (Pos == End && !Fill())
            return -1;
        return static_cast<unsigned char>(Buffer[Pos]);
    }

    bool Fill()
    {
        if (Drained)
            return false;
        End = Source.Read(Buffer, sizeof Buffer);
        Pos = 0;
        Drained = End == 0;
        return !Drained;
    }

    ByteSource& Source;
    char Buffer[64 * 1024];
    std::size_t Pos = 0;
    std::size_t End = 0;
    bool Drained = false;
};

}  // namespace

ReadResult ReadPuzzle(ByteSource& source, const CellWriter& setCell)
{
    LineReader reader(source);
    reader.SkipByteOrderMark();
    ReadResult result;
    while (result.Rows < 9) {
        if (reader.AtEnd()) {
            result.Bad = true;
            break;
        }
        char line[9];
        const int length = reader.ReadStart(line);
        reader.SkipRest();
        if (length < 9) {
            result.Bad = true;
            break;
        }
        // A bad character gives up the rest of its line only; later lines are still read.
        for (int col = 0; col < 9; ++col) {
            if (line[col] < '0' || line[col] > '9') {
                result.Bad = true;
                break;
            }
            setCell(col, result.Rows, line[col] - '0');
        }
        ++result.Rows;
    }
    return result;
}

Puzzle ReadPuzzle(ByteSource& source)
{
    Puzzle puzzle;
    puzzle.Result = ReadPuzzle(source, [&puzzle](int col, int row, int digit) { puzzle.Givens[row][col] = digit; });
    return puzzle;
}

}  // namespace novenar::files
