// Puzzle files on disk: only regular files are read or replaced, and a save is all or nothing.
#pragma once

#include "files/PuzzleFile.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>

namespace novenar::files {

// How far a read has come, shared with the thread that shows it; setting Cancel ends the read.
struct ReadProgress {
    std::atomic<std::int64_t> BytesRead{0};
    std::atomic<bool> Cancel{false};
};

// Thrown out of a read whose Cancel was set.
class ReadCancelled final : public std::exception {
public:
    const char* what() const noexcept override { return "read cancelled"; }
};

// The size of the file at `path`, looked at without opening it (opening a FIFO blocks).
// Throws IoError when something other than a regular file stands there; a missing file
// passes, for the open to report in the platform's words.
std::int64_t CheckFileToOpen(const QString& path);

// Reads the puzzle at `path` to its ninth line. Throws IoError, or ReadCancelled.
// Safe to run on a thread of its own.
Puzzle ReadPuzzleFile(const QString& path, ReadProgress& progress);

// Replaces the file at `path` with `bytes`; the old file stays whole if anything fails.
// Throws IoError, and refuses a FIFO, a device, a socket or a folder without touching it.
void WritePuzzleFile(const QString& path, const std::array<char, PuzzleFileSize>& bytes);

}  // namespace novenar::files
