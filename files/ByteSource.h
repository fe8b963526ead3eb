// Where the puzzle reader gets its bytes: a file, a string, a fuzzer's input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace novenar::files {

class ByteSource {
public:
    // Fills up to `capacity` bytes and says how many; 0 only at the end. Throws IoError.
    virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;

protected:
    ~ByteSource() = default;
};

// Bytes held in memory, handed out at most `chunk` at a time.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, std::size_t chunk = SIZE_MAX) : Bytes(bytes), Chunk(chunk) {}

    std::size_t Read(char* buffer, std::size_t capacity) override;

private:
    std::string_view Bytes;
    std::size_t Chunk;
};

}  // namespace novenar::files
