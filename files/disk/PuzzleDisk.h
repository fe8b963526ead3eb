// Puzzle files on disk: only regular files are read or replaced, and a save is all or nothing.
#pragma once

#include "files/PuzzleFile.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <stop_token>

namespace novenar::files {

// How far a read has come, shared with the thread that shows it.
struct ReadProgress {
    std::atomic<std::int64_t> BytesRead{0};
    std::atomic<std::int64_t> Size{-1};  // known once the file is open
};

// Thrown out of a read or a save that was asked to stop.
class Cancelled final : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Reads the puzzle at `path` to its ninth line, stopping between reads when `stop` is
// requested. Throws IoError, or Cancelled; refuses a FIFO, a device, a socket or a folder
// without reading it. Safe to run on a thread of its own.
Puzzle ReadPuzzleFile(const QString& path, ReadProgress& progress, std::stop_token stop = {});

// Replaces the file at `path` with `bytes`; the old file stays whole if anything fails.
// Throws IoError, and refuses a FIFO, a device, a socket or a folder without touching it.
// Once `stop` is requested the new file is never put in place: throws Cancelled instead.
void WritePuzzleFile(const QString& path, const std::array<char, PuzzleFileSize>& bytes,
                     std::stop_token stop = {});

}  // namespace novenar::files
