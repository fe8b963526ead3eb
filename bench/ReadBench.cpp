// Opens a puzzle file through the same reader as File > Open, for bench/read.sh.
//   read_bench <path>
#include "files/disk/PuzzleDisk.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    novenar::files::ReadProgress progress;
    try {
        const auto puzzle = novenar::files::ReadPuzzleFile(QString::fromLocal8Bit(argv[1]), progress);
        std::printf("%d rows, %lld bytes\n", puzzle.Result.Rows, static_cast<long long>(progress.BytesRead));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
