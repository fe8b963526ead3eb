// A file-size limit (ulimit -f) as the program meets it.
#pragma once

namespace novenar::files {

// Makes a write that crosses the process's file-size limit fail with "file too large",
// as every other write error does, instead of the system ending the program.
void LetWritesFailAtTheSizeLimit();

}  // namespace novenar::files
