#include "platform/foundation/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Random, SystemSourceVariesAndTestSourceIsInstalledAndRestored)
{
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 16; ++i)
        seen.insert(randomUInt32());
    EXPECT_GT(seen.size(), 8u);

    std::uint32_t next = 7;
    auto previous = setRandomSource([&] { return next++; });
    EXPECT_EQ(randomUInt32(), 7u);
    EXPECT_EQ(randomUInt32(), 8u);
    setRandomSource(previous);
}

}  // namespace
