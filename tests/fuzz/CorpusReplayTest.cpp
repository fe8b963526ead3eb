// Replays the fuzzer's seed corpus through the reader's properties on every test run.
#include "ReaderProperties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace novenar::testing {
namespace {

// A broken seed is reported by file name and the loop goes on, so one run shows every seed that
// fails.
TEST(CorpusReplayTest, EverySeedKeepsTheReadersProperties)
{
    const std::filesystem::path corpus = NOVENAR_FUZZ_CORPUS;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Stream-buffer iterators keep whitespace bytes, which formatted extraction would skip; an
        // empty seed gives size 0.
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(CheckReaderProperties(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << entry.path().filename();
        ++seeds;
    }
    // With an empty folder the loop checks nothing and would otherwise pass.
    EXPECT_GT(seeds, 0) << "no seeds found in " << corpus;
}

}  // namespace
}  // namespace novenar::testing
