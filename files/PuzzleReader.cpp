// Reads a puzzle file byte by byte, by the rules of the old text-file reader.
#include "PuzzleFile.h"

#include <algorithm>

namespace novenar::files {

namespace {

constexpr int Cr = 13;
constexpr int Lf = 10;
constexpr int EndMark = 26;  // nothing after it is ever read

class LineReader {
public:
    explicit LineReader(ByteSource& source) : Source(source) {}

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
            char* begin = Buffer + Pos;
            char* stop = std::find_if(begin, Buffer + End, [](char c) {
                return c == Cr || c == Lf || c == EndMark;
            });
            Pos = static_cast<std::size_t>(stop - Buffer);
            if (Pos == End)
                continue;
            const int c = static_cast<unsigned char>(Buffer[Pos]);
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

}  // namespace novenar::files
