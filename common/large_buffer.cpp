// Heap storage for small buffers; on Linux, huge-page mappings for large ones.
#include "large_buffer.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#define SV_MAPPED_BUFFERS 1
#else
#define SV_MAPPED_BUFFERS 0
#endif

namespace {

// Constantly false without mappings, which leaves every buffer on the heap.
[[maybe_unused]] bool is_large(size_t capacity) { return SV_MAPPED_BUFFERS && capacity >= large_buffer_threshold; }

#if SV_MAPPED_BUFFERS

// The mapped length of a large buffer: whole huge pages.
size_t mapped_length(size_t capacity) {
    // Rounds up: 3 MiB maps 4 MiB, 2 MiB stays 2 MiB. The length is stored nowhere but recomputed
    // from the capacity, so callers must pass the capacity last used.
    return (capacity + large_buffer_threshold - 1) / large_buffer_threshold * large_buffer_threshold;
}

// A new mapping of `length` bytes starting on a huge-page boundary, or null.
uint8_t* map_aligned(size_t length) {
    // mmap aligns only to ordinary pages, so one huge page extra is mapped and the ends are cut
    // off. For 4 MiB mapped at 3 MiB, the block starts at 4 MiB, and 1 MiB is released on each
    // side.
    const size_t spare = large_buffer_threshold;
    void* raw = mmap(nullptr, length + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + spare - 1) / spare * spare;
    if (aligned != start) munmap(raw, aligned - start);
    const size_t tail = spare - (aligned - start);
    if (tail != 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
    uint8_t* data = reinterpret_cast<uint8_t*>(aligned);
    advise_huge_pages(data, length);
    return data;
}

#endif

}  // namespace

void advise_huge_pages(uint8_t* data, size_t size) {
#if defined(MADV_HUGEPAGE)
    // Huge pages are only advice: a kernel without them maps plain pages.
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    // Start rounds up and end rounds down, so neighbouring memory is not touched: 4 MiB at address
    // 1 MiB advises 2..4 MiB. A range without a whole huge page advises nothing.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

uint8_t* resize_buffer(uint8_t* data, size_t old_capacity, size_t new_capacity) {
#if SV_MAPPED_BUFFERS
    if (is_large(old_capacity) || is_large(new_capacity)) {
        if (is_large(old_capacity) && is_large(new_capacity)) {
            const size_t old_length = mapped_length(old_capacity), new_length = mapped_length(new_capacity);
            // Growth within the mapped huge pages needs no call: 2.5 and 3 MiB both map 4 MiB.
            if (new_length == old_length) return data;
            void* moved = mremap(data, old_length, new_length, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED) return nullptr;
            advise_huge_pages(static_cast<uint8_t*>(moved), new_length);
            return static_cast<uint8_t*>(moved);
        }
        // Between heap and mapping: a new block and a copy.
        const size_t kept = old_capacity < new_capacity ? old_capacity : new_capacity;
        uint8_t* moved = is_large(new_capacity) ? map_aligned(mapped_length(new_capacity))
                                                : static_cast<uint8_t*>(std::malloc(new_capacity));
        if (!moved) return nullptr;
        // With nothing to keep, `data` may be null, which memcpy must not be given.
        if (kept != 0) std::memcpy(moved, data, kept);
        // Released only after the copy, so a failed allocation leaves the old buffer intact.
        free_buffer(data, old_capacity);
        return moved;
    }
#endif
    return static_cast<uint8_t*>(std::realloc(data, new_capacity));
}

void free_buffer(uint8_t* data, size_t capacity) {
    if (!data) return;
#if SV_MAPPED_BUFFERS
    // The capacity alone tells a mapping from a heap block; a wrong one would hand the pointer to
    // the wrong release call.
    if (is_large(capacity)) {
        munmap(data, mapped_length(capacity));
        return;
    }
#endif
    (void)capacity;
    std::free(data);
}
