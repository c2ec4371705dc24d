// The memory image: configuration, budget, command data and phrases. Every
// function works on the image it is given.
#include "memory_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "diagnostics.h"
#include "large_buffer.h"


// (address_bytes, the budget and the configuration check are inline in the header.)

namespace {

// Builds a memory image from command bytes, sample bytes and a table of phrases that point into
// them. begin_phrase checks the configuration and records the current data length as the phrase's
// offset; the appends then extend the data, and each step recomputes imagesize. relocate_phrases
// must come once, after the last phrase, because it adds the final table size to the offsets.
// Errors do not return: they end the run.
constexpr uint32_t buffer_step = 16384;
constexpr uint32_t phrase_step = 16;

// Bytes the address table takes now.
uint64_t table_bytes(const memory_image& image, uint64_t phrases) { return phrases * address_bytes(image); }

// Reallocates the command data to `capacity` bytes; error 2 when that fails.
void set_buffer_capacity(memory_image& image, uint64_t capacity) {
    // The capacity is stored in 32 bits, so a larger request is treated as exhausted memory.
    if (capacity > UINT32_MAX) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    uint8_t* data = resize_buffer(image.bytes.data, image.bytes.capacity, static_cast<size_t>(capacity));
    if (!data) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    image.bytes.data = data;
    // Data and capacity change together, since resize_buffer and free_buffer are given both.
    image.bytes.capacity = static_cast<uint32_t>(capacity);
}

// Frees the copies of the phrase names.
void free_phrase_names(memory_image& image) {
    for (uint32_t i = 0; i < image.phrases.count; ++i) {
        std::free(image.phrases.entries[i].name);
        image.phrases.entries[i].name = nullptr;
    }
}

}  // namespace

void reset_image(memory_image& image) {
    // The names go first, because the loop that frees them runs up to the count cleared below.
    free_phrase_names(image);
    image.bytes.length = 0;
    image.phrases.count = 0;
    image.imagesize = 0;
}

void update_image_size(memory_image& image) {
    // Three phrases at width 24 take 9 table bytes; with 100 data bytes the image size is 109.
    image.imagesize = static_cast<uint32_t>(table_bytes(image, image.phrases.count) + image.bytes.length);
}

void settle_memory_config(memory_image& image, const char* file_name, long line) {
    if (!image.addrwidth_assigned) fatal_error(ERR_ADDRWIDTH_NOT_ASSIGNED, file_name, line);
    if (image.addrwidth != 16 && image.addrwidth != 24)
        fatal_error(ERR_ADDRWIDTH_UNSUPPORTED, file_name, line, static_cast<int32_t>(image.addrwidth));
    // The width is known to be 16 or 24 here, so the shift is in range and gives 65536 or 16777216
    // bytes.
    const uint32_t memory_limit = 1u << image.addrwidth;
    if (!image.memsize_assigned) {
        image.memsize = memory_limit;
        // Marking the default as assigned keeps the warning from being repeated at the next check.
        image.memsize_assigned = true;
        report_warning(WARN_MEMSIZE_ASSUMED, file_name, line, static_cast<long>(image.memsize / 1024));
    }
    // The signed view makes a size with its top bit set appear as a negative number in the
    // message.
    if (static_cast<int32_t>(image.memsize) < 0 || image.memsize > memory_limit)
        fatal_error(ERR_ILLEGAL_MEMSIZE, file_name, line, static_cast<long>(static_cast<int32_t>(image.memsize)));
}

void image_too_large(const memory_image& image, const char* file_name) {
    fatal_error(ERR_IMAGE_TOO_LARGE, file_name, 0, image.memsize / 1024u);
}

void relocate_phrases(memory_image& image) {
    // Two phrases at width 16 need a 4-byte table, so offsets 0 and 10 become addresses 4 and 14.
    // A second call would add the table again.
    const uint32_t table = static_cast<uint32_t>(table_bytes(image, image.phrases.count));
    for (uint32_t i = 0; i < image.phrases.count; ++i) image.phrases.entries[i].offset += table;
}

namespace {

[[gnu::noinline]] void reserve_command_bytes(memory_image& image, uint32_t extra) {
    // The sum is taken in 64 bits so that it cannot wrap before it is compared.
    const uint64_t needed = uint64_t{image.bytes.length} + extra;
    if (needed <= image.bytes.capacity) return;
    // 16 KiB steps, at least doubling so that a large image is not copied
    // over and over; never beyond the memory budget (rounded to a step).
    uint64_t capacity = (needed + buffer_step - 1) / buffer_step * buffer_step;
    const uint64_t doubled = uint64_t{image.bytes.capacity} * 2;
    const uint64_t limit = (uint64_t{image.memsize} + buffer_step - 1) / buffer_step * buffer_step;
    // With capacity 32768 and 32770 bytes needed, rounding gives 49152 and doubling 65536. A
    // memsize of 65536 allows the doubling, while one of 49152 holds it to 49152. The bytes needed
    // win over the limit in either case.
    capacity = std::max(capacity, std::min(doubled, limit));
    set_buffer_capacity(image, capacity);
}

void reserve_exact_bytes(memory_image& image, uint32_t extra) {
    const uint64_t needed = uint64_t{image.bytes.length} + extra;
    if (needed <= image.bytes.capacity) return;
    set_buffer_capacity(image, needed);
}

}  // namespace

void append_command_bytes(memory_image& image, const int* bytes, uint32_t count) {
    if (uint64_t{image.bytes.length} + count > image.bytes.capacity) reserve_command_bytes(image, count);
    uint8_t* out = image.bytes.data + image.bytes.length;
    // A command has 1 to 4 bytes (sample data takes append_sample_bytes).
    switch (count) {
    // The cases fall through from the highest byte down, so a count of 3 stores bytes 2, 1 and 0.
    case 4: out[3] = static_cast<uint8_t>(bytes[3] & 0xFF); [[fallthrough]];
    case 3: out[2] = static_cast<uint8_t>(bytes[2] & 0xFF); [[fallthrough]];
    case 2: out[1] = static_cast<uint8_t>(bytes[1] & 0xFF); [[fallthrough]];
    case 1: out[0] = static_cast<uint8_t>(bytes[0] & 0xFF); break;
    default: internal_error();
    }
    image.bytes.length += count;
    update_image_size(image);
}

uint8_t* append_sample_bytes(memory_image& image, uint32_t count) {
    reserve_exact_bytes(image, count);
    // The pointer is taken after the reserve, which may move the buffer. The length already
    // includes the bytes the caller has yet to fill.
    uint8_t* place = image.bytes.data + image.bytes.length;
    image.bytes.length += count;
    update_image_size(image);
    return place;
}

void begin_phrase(memory_image& image, const char* file_name, long line, const char* name) {
    // This comes first because the budget test below depends on a settled address width and
    // memsize.
    check_memory_config(image, file_name, line);
    if (image.phrases.count >= max_phrase_count) fatal_error(ERR_TOO_MANY_PHRASES, file_name, line);
    // A phrase costs one table entry even before it has data, so that entry alone must fit.
    if (exceeds_budget(image, 1, 0)) image_too_large(image);
    if (image.phrases.count == image.phrases.capacity) {
        const uint32_t capacity = image.phrases.capacity + phrase_step;
        void* entries = std::realloc(image.phrases.entries, capacity * sizeof(phrase_entry));
        if (!entries) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        image.phrases.entries = static_cast<phrase_entry*>(entries);
        image.phrases.capacity = capacity;
    }
    char* copy = strdup(name ? name : "");
    if (!copy) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    // The count rises only once the name copy exists, so the loops that free names never meet an
    // unset entry. The image owns the copy.
    image.phrases.entries[image.phrases.count++] = phrase_entry{image.bytes.length, copy};
    update_image_size(image);
}

void set_memory_config(memory_image& image, uint32_t size, uint32_t width) {
    // A zero clears only the assigned flag and leaves the old value in its field.
    image.memsize_assigned = size != 0;
    if (image.memsize_assigned) image.memsize = size;
    image.addrwidth_assigned = width != 0;
    if (image.addrwidth_assigned) image.addrwidth = width;
}

memory_image::~memory_image() {
    for (uint32_t i = 0; i < phrases.count; ++i) std::free(phrases.entries[i].name);
    std::free(phrases.entries);
    free_buffer(bytes.data, bytes.capacity);
}
