// Bytes held in memory as a byte source.
#include "ByteSource.h"

#include <algorithm>
#include <cstring>

namespace novenar::files {

std::size_t MemorySource::Read(char* buffer, std::size_t capacity)
{
    const std::size_t n = std::min({capacity, Chunk, Bytes.size()});
    if (n > 0)
        std::memcpy(buffer, Bytes.data(), n);
    Bytes.remove_prefix(n);
    return n;
}

}  // namespace novenar::files
