// Buffer storage: contents survive every move between heap and mapped storage
// and every growth of a mapped buffer.
#include "large_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills `count` bytes from `from` on with a pattern of their positions.
void fill(uint8_t* data, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
}

// True when `count` bytes hold the pattern.
bool holds_pattern(const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (data[i] != static_cast<uint8_t>(i * 131 + (i >> 12))) return false;
    return true;
}

TEST(LargeBuffer, GrowthKeepsTheContents) {
    // Heap, heap, into mapped storage, within one huge page, remapped, much larger.
    const size_t capacities[] = {16384, 65536, large_buffer_threshold + 1, 2 * large_buffer_threshold,
                                 2 * large_buffer_threshold + 16384, 7 * large_buffer_threshold + 3};
    uint8_t* data = nullptr;
    size_t capacity = 0;
    for (size_t next : capacities) {
        SCOPED_TRACE(next);
        data = resize_buffer(data, capacity, next);
        ASSERT_NE(data, nullptr);
        fill(data, capacity, next - capacity);
        capacity = next;
        EXPECT_TRUE(holds_pattern(data, capacity));
    }
    free_buffer(data, capacity);
}

TEST(LargeBuffer, ShrinkingBackToTheHeapKeepsThePrefix) {
    const size_t large = 3 * large_buffer_threshold;
    uint8_t* data = resize_buffer(nullptr, 0, large);
    ASSERT_NE(data, nullptr);
    fill(data, 0, large);
    data = resize_buffer(data, large, 4096);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(holds_pattern(data, 4096));
    free_buffer(data, 4096);
}

}  // namespace
