// The memory image: configuration, budget, command data and phrases.
#include "memory_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "diagnostics.h"
#include "large_buffer.h"

image_buffer_state image_buffer = {};
phrase_table_state phrase_table = {};
uint32_t imagesize = 0;
uint32_t addrwidth = 0;
bool addrwidth_assigned = false;
uint32_t memsize = 0;
bool memsize_assigned = false;

namespace {

constexpr uint32_t buffer_step = 16384;
constexpr uint32_t phrase_step = 16;

// Bytes the address table takes now.
uint64_t table_bytes(uint64_t phrases) { return phrases * address_bytes(); }

// Reallocates the command data to `capacity` bytes; error 2 when that fails.
void set_buffer_capacity(uint64_t capacity) {
    if (capacity > UINT32_MAX) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    uint8_t* data = resize_buffer(image_buffer.data, image_buffer.capacity, static_cast<size_t>(capacity));
    if (!data) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    image_buffer.data = data;
    image_buffer.capacity = static_cast<uint32_t>(capacity);
}

// Frees the copies of the phrase names.
void free_phrase_names() {
    for (uint32_t i = 0; i < phrase_table.count; ++i) {
        std::free(phrase_table.entries[i].name);
        phrase_table.entries[i].name = nullptr;
    }
}

}  // namespace

void reset_image() {
    free_phrase_names();
    image_buffer.length = 0;
    phrase_table.count = 0;
    imagesize = 0;
}

void update_image_size() {
    imagesize = static_cast<uint32_t>(table_bytes(phrase_table.count) + image_buffer.length);
}

void check_memory_config(const char* file_name, long line) {
    if (!addrwidth_assigned) fatal_error(ERR_ADDRWIDTH_NOT_ASSIGNED, file_name, line);
    if (addrwidth != 16 && addrwidth != 24)
        fatal_error(ERR_ADDRWIDTH_UNSUPPORTED, file_name, line, static_cast<int32_t>(addrwidth));
    const uint32_t memory_limit = 1u << addrwidth;
    if (!memsize_assigned) {
        memsize = memory_limit;
        memsize_assigned = true;
        report_warning(WARN_MEMSIZE_ASSUMED, file_name, line, static_cast<long>(memsize / 1024));
    }
    if (static_cast<int32_t>(memsize) < 0 || memsize > memory_limit)
        fatal_error(ERR_ILLEGAL_MEMSIZE, file_name, line, static_cast<long>(static_cast<int32_t>(memsize)));
}

bool exceeds_budget(uint32_t extra_phrases, uint64_t extra_bytes) {
    return table_bytes(uint64_t{phrase_table.count} + extra_phrases) + image_buffer.length + extra_bytes > memsize;
}

void check_command_budget(uint32_t extra) {
    if (exceeds_budget(0, extra)) image_too_large();
}

namespace {

[[gnu::noinline]] void reserve_command_bytes(uint32_t extra) {
    const uint64_t needed = uint64_t{image_buffer.length} + extra;
    if (needed <= image_buffer.capacity) return;
    // 16 KiB steps, at least doubling so that a large image is not copied
    // over and over; never beyond the memory budget (rounded to a step).
    uint64_t capacity = (needed + buffer_step - 1) / buffer_step * buffer_step;
    const uint64_t doubled = uint64_t{image_buffer.capacity} * 2;
    const uint64_t limit = (uint64_t{memsize} + buffer_step - 1) / buffer_step * buffer_step;
    capacity = std::max(capacity, std::min(doubled, limit));
    set_buffer_capacity(capacity);
}

void reserve_exact_bytes(uint32_t extra) {
    const uint64_t needed = uint64_t{image_buffer.length} + extra;
    if (needed <= image_buffer.capacity) return;
    set_buffer_capacity(needed);
}

}  // namespace

void append_command_bytes(const int* bytes, uint32_t count) {
    if (uint64_t{image_buffer.length} + count > image_buffer.capacity) reserve_command_bytes(count);
    uint8_t* out = image_buffer.data + image_buffer.length;
    // A command has 1 to 4 bytes (sample data takes append_sample_bytes).
    switch (count) {
    case 4: out[3] = static_cast<uint8_t>(bytes[3] & 0xFF); [[fallthrough]];
    case 3: out[2] = static_cast<uint8_t>(bytes[2] & 0xFF); [[fallthrough]];
    case 2: out[1] = static_cast<uint8_t>(bytes[1] & 0xFF); [[fallthrough]];
    case 1: out[0] = static_cast<uint8_t>(bytes[0] & 0xFF); break;
    default: internal_error();
    }
    image_buffer.length += count;
    update_image_size();
}

uint8_t* append_sample_bytes(uint32_t count) {
    reserve_exact_bytes(count);
    uint8_t* place = image_buffer.data + image_buffer.length;
    image_buffer.length += count;
    update_image_size();
    return place;
}

void begin_phrase(const char* file_name, long line, const char* name) {
    check_memory_config(file_name, line);
    if (phrase_table.count >= max_phrase_count) fatal_error(ERR_TOO_MANY_PHRASES, file_name, line);
    if (exceeds_budget(1, 0)) image_too_large();
    if (phrase_table.count == phrase_table.capacity) {
        const uint32_t capacity = phrase_table.capacity + phrase_step;
        void* entries = std::realloc(phrase_table.entries, capacity * sizeof(phrase_entry));
        if (!entries) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        phrase_table.entries = static_cast<phrase_entry*>(entries);
        phrase_table.capacity = capacity;
    }
    char* copy = strdup(name ? name : "");
    if (!copy) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    phrase_table.entries[phrase_table.count++] = phrase_entry{image_buffer.length, copy};
    update_image_size();
}

void image_too_large(const char* file_name) { fatal_error(ERR_IMAGE_TOO_LARGE, file_name, 0, memsize / 1024u); }

void set_memory_config(uint32_t size, uint32_t width) {
    memsize_assigned = size != 0;
    if (memsize_assigned) memsize = size;
    addrwidth_assigned = width != 0;
    if (addrwidth_assigned) addrwidth = width;
}

void relocate_phrases() {
    const uint32_t table = static_cast<uint32_t>(table_bytes(phrase_table.count));
    for (uint32_t i = 0; i < phrase_table.count; ++i) phrase_table.entries[i].offset += table;
}

void memory_image_reset() {
    free_phrase_names();
    std::free(phrase_table.entries);
    free_buffer(image_buffer.data, image_buffer.capacity);
    phrase_table = {};
    image_buffer = {};
    imagesize = 0;
    addrwidth = 0;
    memsize = 0;
    addrwidth_assigned = false;
    memsize_assigned = false;
}
