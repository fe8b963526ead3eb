// What must hold for the puzzle reader on any bytes at all; shared by the fuzzer and a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace novenar::testing {

// Reads `bytes` and checks the reader's properties; returns an empty string when all hold,
// otherwise what went wrong.
std::string CheckReaderProperties(const std::uint8_t* bytes, std::size_t size);

}  // namespace novenar::testing
