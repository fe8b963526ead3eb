// Saves a puzzle as a child process of the disk tests, which may limit or fault it:
//   save_child [--as UID:GID[,GID...]] [--read] <path> [file-size limit in bytes]
// --as takes those ids first (root only): the user, then the group and the other groups.
// --read opens the puzzle instead of saving one. Prints the error and exits 1 when the save (or
// the read) fails, exits 0 when it succeeds.
#include "files/disk/PuzzleDisk.h"
#include "files/disk/SizeLimit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker needs /proc, which a save may be run without, and cannot read its options
// there: off unless they say otherwise. The disk tests' own process checks the save for leaks.
extern "C" const char* __lsan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace {

// "UID:GID[,GID...]": no account is needed, the kernel takes any number.
bool TakeIds(const char* ids)
{
    char* end = nullptr;
    const uid_t user = static_cast<uid_t>(std::strtoul(ids, &end, 10));
    if (*end != ':')
        return false;
    std::vector<gid_t> groups;
    do
        groups.push_back(static_cast<gid_t>(std::strtoul(end + 1, &end, 10)));
    while (*end == ',');
    return setgroups(groups.size() - 1, groups.data() + 1) == 0 &&
           setresgid(groups[0], groups[0], groups[0]) == 0 && setresuid(user, user, user) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    bool read = false;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--as") == 0 && first + 1 < argc) {
            if (!TakeIds(argv[++first]))
                return 2;
        } else if (std::strcmp(argv[first], "--read") == 0) {
            read = true;
        } else {
            return 2;
        }
    }
    if (argc - first != 1 && argc - first != 2)
        return 2;
    novenar::files::LetWritesFailAtTheSizeLimit();  // as the program does
    if (argc - first == 2) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = std::strtoull(argv[first + 1], nullptr, 10);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
    }

    std::int32_t givens[9][9] = {};
    givens[0][0] = 1;
    givens[8][8] = 9;
    const QString path = QString::fromLocal8Bit(argv[first]);
    try {
        if (read) {
            novenar::files::ReadProgress progress;
            novenar::files::ReadPuzzleFile(path, progress);
        } else {
            novenar::files::WritePuzzleFile(path, novenar::files::FormatPuzzle(givens));
        }
    } catch (const std::exception& error) {
        std::fputs(error.what(), stdout);
        return 1;
    }
    return 0;
}
