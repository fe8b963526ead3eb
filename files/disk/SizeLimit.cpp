// A file-size limit fails the write, not the program.
#include "SizeLimit.h"

#include <csignal>

namespace novenar::files {

void LetWritesFailAtTheSizeLimit()
{
    // Unix sends SIGXFSZ, which ends the process, before failing the write with EFBIG;
    // Qt has no word for signals. Windows has no such limit.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace novenar::files
