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

// Who has the last word on a save, the save or a Cancel: the save takes its turn just before
// it first changes what stands at the file's name (puts the new file there, or writes the old
// one where it stands), a Cancel takes it before that. Whichever comes first has it, so that
// a Cancel knows whether the file is kept as it was. Shared by the saving thread and another.
class SaveTurn {
public:
    // The save's: true when it may go on changing the file, as it always may once it has.
    bool Take();
    // A Cancel's: true when the save will change nothing, false when it already began to.
    bool Cancel();
    bool Cancelled() const { return State.load() == Stopped; }
    // The saving thread's last word, whatever became of the save; and whether it has come.
    void Finish() { Done.store(true); }
    bool Finished() const { return Done.load(); }

private:
    enum { Open, Taken, Stopped };
    std::atomic<int> State{Open};
    std::atomic<bool> Done{false};
};

// Replaces the file at `path` with `bytes`; the old file stays whole if anything fails.
// Throws IoError, and refuses a FIFO, a device, a socket or a folder without touching it.
// Once `stop` is requested, or `turn` cancelled, before the save takes its turn, the new file
// is never put in place: throws Cancelled instead. Once it has, nothing stops it.
void WritePuzzleFile(const QString& path, const std::array<char, PuzzleFileSize>& bytes,
                     std::stop_token stop = {}, SaveTurn* turn = nullptr);

}  // namespace novenar::files
