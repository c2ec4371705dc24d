// Storage for byte buffers that may grow to many megabytes (memory images,
// node blocks, image files read whole).
#pragma once
#include <cstddef>
#include <cstdint>

// Buffers of at least this capacity are large: on Linux they are mapped
// directly, aligned to it and advised to use huge pages, so that filling
// them costs one page fault per 2 MiB, and they grow by remapping instead of
// copying. Smaller buffers live on the heap.
constexpr size_t large_buffer_threshold = size_t{2} << 20;

// Moves a buffer of `old_capacity` bytes (null when 0) to one of
// `new_capacity` bytes, keeping the first min(old, new) bytes; returns it, or
// null when memory is exhausted (the old buffer then stays as it was).
uint8_t* resize_buffer(uint8_t* data, size_t old_capacity, size_t new_capacity);
// Releases a buffer of `capacity` bytes made by resize_buffer.
void free_buffer(uint8_t* data, size_t capacity);
// Asks for huge pages for the whole 2 MiB pages inside the `size` bytes at
// `data` (any buffer), so that filling them costs one page fault per 2 MiB.
void advise_huge_pages(uint8_t* data, size_t size);
