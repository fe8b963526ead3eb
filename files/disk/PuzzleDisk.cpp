// Puzzle files on disk: the reader and the writer on the disk's own calls.
#include "PuzzleDisk.h"

#include "Files.h"

namespace novenar::files {

namespace {

// Reading pulls bytes through a source that looks for a stop before each read and counts what came
// for the thread showing progress. Saving asks a SaveTurn for leave at each callback from
// SaveAllOrNothing. That turn leaves Open only once, by compare-and-exchange, so a save and a
// Cancel cannot both win.
class FileSource final : public ByteSource {
public:
    FileSource(InputFile& file, ReadProgress& progress, std::stop_token stop)
        : File(file), Progress(progress), Stop(std::move(stop))
    {
    }

    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        if (Stop.stop_requested())
            throw Cancelled();
        const std::size_t n = File.Read(buffer, capacity);
        Progress.BytesRead.fetch_add(static_cast<std::int64_t>(n), std::memory_order_relaxed);
        return n;
    }

private:
    InputFile& File;
    ReadProgress& Progress;
    std::stop_token Stop;
};

}  // namespace

Puzzle ReadPuzzleFile(const QString& path, ReadProgress& progress, std::stop_token stop)
{
    InputFile file(path);
    progress.Size = file.Size();
    FileSource source(file, progress, std::move(stop));
    const Puzzle puzzle = ReadPuzzle(source);
    file.Close();
    return puzzle;
}

bool SaveTurn::Take()
{
    // A failed exchange loads the current state into `was`: a second Take finds Taken and still
    // returns true, one after a Cancel finds Stopped and returns false.
    int was = Open;
    return State.compare_exchange_strong(was, Taken) || was == Taken;
}

bool SaveTurn::Cancel()
{
    int was = Open;
    return State.compare_exchange_strong(was, Stopped) || was == Stopped;
}

void WritePuzzleFile(const QString& path, const std::array<char, PuzzleFileSize>& bytes, std::stop_token stop,
                     SaveTurn* turn)
{
    SaveTurn own;
    SaveTurn& taken = turn ? *turn : own;
    SaveAllOrNothing(path, bytes.data(), bytes.size(), [&](bool changing) {
        if (stop.stop_requested())
            taken.Cancel();  // too late once the turn is taken
        // Only a changing step claims the turn; earlier ones just look, leaving it open to a
        // Cancel.
        if (changing ? !taken.Take() : taken.Cancelled())
            throw Cancelled();
    });
}

}  // namespace novenar::files
