// The disk under the puzzle files: small portable calls, each system's in a file of its own.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace novenar::files {

// A regular file open for reading; closed when destroyed. Opening never waits on what stands
// at the path (a FIFO with no writer, say), and what was opened is checked, not the path,
// so a FIFO put there after any earlier look is refused all the same. Throws IoError.
class InputFile {
public:
    explicit InputFile(const QString& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::int64_t Size() const { return Bytes; }
    // Fills up to `capacity` bytes; 0 only at the end. Throws IoError.
    std::size_t Read(char* buffer, std::size_t capacity);
    // Closes the file now, and throws IoError if the system reports a failure in doing so.
    void Close();

private:
    QString Path;
    std::intptr_t Handle = -1;
    std::int64_t Bytes = 0;
};

// Puts `size` bytes in place of the file at `path`, all or nothing: they are written beside
// it, flushed to the disk and checked, and only then renamed over it; the folder is flushed
// after. A link saves into the file the kernel reaches through it, and only where the kernel
// lets the user follow it. Where the folder takes no new file but the file may be written, the
// file is overwritten in place, which alone is not all or nothing. Throws IoError, which says
// so when the new file is in place but the disk did not confirm it; refuses a FIFO, a device,
// a socket or a folder without touching it. `goOn` is called before the new file takes a name
// or the old file's place, and may throw to keep it from doing so; with true when what stands
// at the path changes next (the new file put there, or the old one written over), and before
// anything at the path has changed.
void SaveAllOrNothing(const QString& path, const char* bytes, std::size_t size,
                      const std::function<void(bool changing)>& goOn);

// Names the calling thread, for debuggers, `top -H` and the tests' fault library.
void NameThisThread(const char* name);

}  // namespace novenar::files
