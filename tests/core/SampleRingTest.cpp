// The sample ring between capture and analysis: what it holds, what it
// overwrites when full, and peeking and skipping.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/SampleRing.h"

namespace {

std::vector<int32_t> peekAll(const CDataPipe& ring) {
    std::vector<int32_t> out(ring.getCapacity());
    int copied = 0;
    ring.peekData(out.data(), ring.getCapacity(), copied);
    out.resize(copied);
    return out;
}

TEST(DataPipe, HoldsOneLessThanItsCapacityAndOverwritesTheOldest) {
    CDataPipe ring(8);
    const int32_t first[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(ring.pushData(first, 5));
    EXPECT_EQ(ring.getAvailable(), 5);
    EXPECT_FALSE(ring.skipData(3));
    const int32_t more[] = {6, 7, 8, 9};  // wraps around the end of the storage
    EXPECT_FALSE(ring.pushData(more, 4));
    EXPECT_EQ(peekAll(ring), (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(ring.getAvailable(), 6);  // peeking consumes nothing

    CDataPipe full(8);
    const int32_t eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(full.pushData(eight, 8));
    EXPECT_EQ(full.getAvailable(), 7);
    EXPECT_EQ(full.getOverruns(), 1);
    EXPECT_EQ(peekAll(full), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(full.pushData(eight, 8));
    EXPECT_EQ(full.getOverruns(), 9);
    EXPECT_EQ(peekAll(full), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8}));

    EXPECT_TRUE(full.skipData(100));
    EXPECT_EQ(full.getAvailable(), 0);
    EXPECT_TRUE(peekAll(full).empty());
}

}  // namespace
