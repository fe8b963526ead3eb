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

// Thrown out of a read that was asked to stop.
class ReadCancelled final : public std::exception {
public:
    const char* what() const noexcept override { return "read cancelled"; }
};

// Reads the puzzle at `path` to its ninth line, stopping between reads when `stop` is
// requested. Throws IoError, or ReadCancelled; refuses a FIFO, a device, a socket or a folder
// without reading it. Safe to run on a thread of its own.
Puzzle ReadPuzzleFile(const QString& path, ReadProgress& progress, std::stop_token stop = {});

// Replaces the file at `path` with `bytes`; the old file stays whole if anything fails.
// Throws IoError, and refuses a FIFO, a device, a socket or a folder without touching it.
void WritePuzzleFile(const QString& path, const std::array<char, PuzzleFileSize>& bytes);

}  // namespace novenar::files
