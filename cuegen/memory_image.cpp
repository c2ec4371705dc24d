// The memory image: configuration, budget, command data and phrases.
#include "memory_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "compilation.h"
#include "diagnostics.h"
#include "large_buffer.h"


uint32_t address_bytes() { return image_state.addrwidth / 8; }

namespace {

constexpr uint32_t buffer_step = 16384;
constexpr uint32_t phrase_step = 16;

// Bytes the address table takes now.
uint64_t table_bytes(uint64_t phrases) { return phrases * address_bytes(); }

// Reallocates the command data to `capacity` bytes; error 2 when that fails.
void set_buffer_capacity(uint64_t capacity) {
    if (capacity > UINT32_MAX) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    uint8_t* data = resize_buffer(image_state.bytes.data, image_state.bytes.capacity, static_cast<size_t>(capacity));
    if (!data) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    image_state.bytes.data = data;
    image_state.bytes.capacity = static_cast<uint32_t>(capacity);
}

// Frees the copies of the phrase names.
void free_phrase_names() {
    for (uint32_t i = 0; i < image_state.phrases.count; ++i) {
        std::free(image_state.phrases.entries[i].name);
        image_state.phrases.entries[i].name = nullptr;
    }
}

}  // namespace

void reset_image() {
    free_phrase_names();
    image_state.bytes.length = 0;
    image_state.phrases.count = 0;
    image_state.imagesize = 0;
}

void update_image_size() {
    image_state.imagesize = static_cast<uint32_t>(table_bytes(image_state.phrases.count) + image_state.bytes.length);
}

void check_memory_config(const char* file_name, long line) {
    if (!image_state.addrwidth_assigned) fatal_error(ERR_ADDRWIDTH_NOT_ASSIGNED, file_name, line);
    if (image_state.addrwidth != 16 && image_state.addrwidth != 24)
        fatal_error(ERR_ADDRWIDTH_UNSUPPORTED, file_name, line, static_cast<int32_t>(image_state.addrwidth));
    const uint32_t memory_limit = 1u << image_state.addrwidth;
    if (!image_state.memsize_assigned) {
        image_state.memsize = memory_limit;
        image_state.memsize_assigned = true;
        report_warning(WARN_MEMSIZE_ASSUMED, file_name, line, static_cast<long>(image_state.memsize / 1024));
    }
    if (static_cast<int32_t>(image_state.memsize) < 0 || image_state.memsize > memory_limit)
        fatal_error(ERR_ILLEGAL_MEMSIZE, file_name, line, static_cast<long>(static_cast<int32_t>(image_state.memsize)));
}

bool exceeds_budget(uint32_t extra_phrases, uint64_t extra_bytes) {
    const memory_image& m = image_state;
    return table_bytes(uint64_t{m.phrases.count} + extra_phrases) + m.bytes.length + extra_bytes > m.memsize;
}

void check_command_budget(uint32_t extra) {
    if (exceeds_budget(0, extra)) image_too_large();
}

namespace {

[[gnu::noinline]] void reserve_command_bytes(uint32_t extra) {
    const uint64_t needed = uint64_t{image_state.bytes.length} + extra;
    if (needed <= image_state.bytes.capacity) return;
    // 16 KiB steps, at least doubling so that a large image is not copied
    // over and over; never beyond the memory budget (rounded to a step).
    uint64_t capacity = (needed + buffer_step - 1) / buffer_step * buffer_step;
    const uint64_t doubled = uint64_t{image_state.bytes.capacity} * 2;
    const uint64_t limit = (uint64_t{image_state.memsize} + buffer_step - 1) / buffer_step * buffer_step;
    capacity = std::max(capacity, std::min(doubled, limit));
    set_buffer_capacity(capacity);
}

void reserve_exact_bytes(uint32_t extra) {
    const uint64_t needed = uint64_t{image_state.bytes.length} + extra;
    if (needed <= image_state.bytes.capacity) return;
    set_buffer_capacity(needed);
}

}  // namespace

void append_command_bytes(const int* bytes, uint32_t count) {
    if (uint64_t{image_state.bytes.length} + count > image_state.bytes.capacity) reserve_command_bytes(count);
    uint8_t* out = image_state.bytes.data + image_state.bytes.length;
    // A command has 1 to 4 bytes (sample data takes append_sample_bytes).
    switch (count) {
    case 4: out[3] = static_cast<uint8_t>(bytes[3] & 0xFF); [[fallthrough]];
    case 3: out[2] = static_cast<uint8_t>(bytes[2] & 0xFF); [[fallthrough]];
    case 2: out[1] = static_cast<uint8_t>(bytes[1] & 0xFF); [[fallthrough]];
    case 1: out[0] = static_cast<uint8_t>(bytes[0] & 0xFF); break;
    default: internal_error();
    }
    image_state.bytes.length += count;
    update_image_size();
}

uint8_t* append_sample_bytes(uint32_t count) {
    reserve_exact_bytes(count);
    uint8_t* place = image_state.bytes.data + image_state.bytes.length;
    image_state.bytes.length += count;
    update_image_size();
    return place;
}

void begin_phrase(const char* file_name, long line, const char* name) {
    check_memory_config(file_name, line);
    if (image_state.phrases.count >= max_phrase_count) fatal_error(ERR_TOO_MANY_PHRASES, file_name, line);
    if (exceeds_budget(1, 0)) image_too_large();
    if (image_state.phrases.count == image_state.phrases.capacity) {
        const uint32_t capacity = image_state.phrases.capacity + phrase_step;
        void* entries = std::realloc(image_state.phrases.entries, capacity * sizeof(phrase_entry));
        if (!entries) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        image_state.phrases.entries = static_cast<phrase_entry*>(entries);
        image_state.phrases.capacity = capacity;
    }
    char* copy = strdup(name ? name : "");
    if (!copy) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    image_state.phrases.entries[image_state.phrases.count++] = phrase_entry{image_state.bytes.length, copy};
    update_image_size();
}

void image_too_large(const char* file_name) {
    fatal_error(ERR_IMAGE_TOO_LARGE, file_name, 0, image_state.memsize / 1024u);
}

void set_memory_config(uint32_t size, uint32_t width) {
    image_state.memsize_assigned = size != 0;
    if (image_state.memsize_assigned) image_state.memsize = size;
    image_state.addrwidth_assigned = width != 0;
    if (image_state.addrwidth_assigned) image_state.addrwidth = width;
}

void relocate_phrases() {
    const uint32_t table = static_cast<uint32_t>(table_bytes(image_state.phrases.count));
    for (uint32_t i = 0; i < image_state.phrases.count; ++i) image_state.phrases.entries[i].offset += table;
}

memory_image::~memory_image() {
    for (uint32_t i = 0; i < phrases.count; ++i) std::free(phrases.entries[i].name);
    std::free(phrases.entries);
    free_buffer(bytes.data, bytes.capacity);
}
