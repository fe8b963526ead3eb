// Saves a puzzle as a child process of the disk tests, which may limit or fault it:
//   save_child <path> [file-size limit in bytes]
// Prints the error and exits 1 when the save fails, exits 0 when it succeeds.
#include "files/disk/PuzzleDisk.h"
#include "files/disk/SizeLimit.h"

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker needs /proc, which a save may be run without, and cannot read its options
// there: off unless they say otherwise. The disk tests' own process checks the save for leaks.
extern "C" const char* __lsan_default_options()
{
    return "detect_leaks=0";
}
#endif

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    novenar::files::LetWritesFailAtTheSizeLimit();  // as the program does
    if (argc == 3) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = std::strtoull(argv[2], nullptr, 10);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
    }

    std::int32_t givens[9][9] = {};
    givens[0][0] = 1;
    givens[8][8] = 9;
    try {
        novenar::files::WritePuzzleFile(QString::fromLocal8Bit(argv[1]), novenar::files::FormatPuzzle(givens));
    } catch (const std::exception& error) {
        std::fputs(error.what(), stdout);
        return 1;
    }
    return 0;
}
