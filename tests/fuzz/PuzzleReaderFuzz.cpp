// libFuzzer entry: any bytes through the puzzle reader, its properties checked.
#include "ReaderProperties.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = novenar::testing::CheckReaderProperties(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "reader property broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
