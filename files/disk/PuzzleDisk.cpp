// Puzzle files on disk: the reader and the writer on the disk's own calls.
#include "PuzzleDisk.h"

#include "Files.h"

namespace novenar::files {

namespace {

// Lends ReadPuzzle the open file, so both the file and the progress must outlive it.
class FileSource final : public ByteSource {
public:
    FileSource(InputFile& file, ReadProgress& progress, std::stop_token stop)
        : File(file), Progress(progress), Stop(std::move(stop))
    {
    }

    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        // Checked before the read, so a stop requested during one takes effect at the next call.
        if (Stop.stop_requested())
            throw Cancelled();
        const std::size_t n = File.Read(buffer, capacity);
        // Relaxed is enough, as no other data is published through this count.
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
    // Closed explicitly because a failed close throws here, while the destructor on Windows
    // ignores it.
    file.Close();
    return puzzle;
}

void WritePuzzleFile(const QString& path, const std::array<char, PuzzleFileSize>& bytes, std::stop_token stop)
{
    // On Windows this runs before the rename, or before an in-place overwrite truncates the file,
    // so throwing leaves the old contents.
    SaveAllOrNothing(path, bytes.data(), bytes.size(), [&stop] {
        if (stop.stop_requested())
            throw Cancelled();
    });
}

}  // namespace novenar::files
