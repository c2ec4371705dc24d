// The memory image: configuration, budget, command data and phrases.
#pragma once
#include <cstdint>

struct phrase_entry {
    uint32_t offset;  // into the image's bytes; an image address after relocate_phrases
    char* name;
};

struct image_buffer_state {
    uint8_t* data;
    uint32_t length;
    uint32_t capacity;
};

struct phrase_table_state {
    phrase_entry* entries;
    uint32_t count;
    uint32_t capacity;
};

// The most phrases one image may hold.
constexpr uint32_t max_phrase_count = 4096;

// The memory image of one compile (a record of the compilation); a
// value-initialised record is an empty image with nothing configured.
struct memory_image {
    image_buffer_state bytes = {};    // the command and sample data
    phrase_table_state phrases = {};  // the phrases, in the order they began
    uint32_t imagesize = 0;           // address table plus data, in bytes
    uint32_t addrwidth = 0;
    bool addrwidth_assigned = false;
    uint32_t memsize = 0;
    bool memsize_assigned = false;
    // The stop rule: set right after a stop, cleared at playlist and phrase start.
    bool stop_generated = false;

    memory_image() = default;
    memory_image(const memory_image&) = delete;
    memory_image& operator=(const memory_image&) = delete;
    ~memory_image();  // frees the storage
};

// Bytes per phrase address: addrwidth / 8 (2 or 3 once the configuration is checked).
inline uint32_t address_bytes(const memory_image& image) { return image.addrwidth / 8; }

// The configuration a run starts with: `size` and `width` when not 0 count
// as assigned (the script's own assignments are then skipped); 0 leaves the
// item to the script.
void set_memory_config(memory_image& image, uint32_t size, uint32_t width);
// Empties the image and the phrase table; their storage stays allocated.
void reset_image(memory_image& image);
// imagesize = phrase count times the address size plus the command bytes.
void update_image_size(memory_image& image);
// Errors 18, 17 and 42 and the once-only memsize default (warning 2).
void settle_memory_config(memory_image& image, const char* file_name, long line);
// settle_memory_config, called only while it has something to report or to
// assign (the check runs before every command, so the settled case stays inline).
inline void check_memory_config(memory_image& image, const char* file_name, long line) {
    const bool settled = image.addrwidth_assigned && image.memsize_assigned &&
                         (image.addrwidth == 16 || image.addrwidth == 24) && image.memsize <= (1u << image.addrwidth);
    if (!settled) settle_memory_config(image, file_name, line);
}
// True when the address table with `extra_phrases` more entries and the
// data with `extra_bytes` more bytes would not fit in memsize.
inline bool exceeds_budget(const memory_image& image, uint32_t extra_phrases, uint64_t extra_bytes) {
    const uint64_t table = (uint64_t{image.phrases.count} + extra_phrases) * address_bytes(image);
    return table + image.bytes.length + extra_bytes > image.memsize;
}
// Error 10: the image would not fit in memsize (shown in whole Kbytes),
// positioned at `file_name` when given.
[[noreturn]] void image_too_large(const memory_image& image, const char* file_name = nullptr);
// Error 10 when `extra` more command bytes would not fit.
inline void check_command_budget(const memory_image& image, uint32_t extra) {
    if (exceeds_budget(image, 0, extra)) image_too_large(image);
}
// The image's bytes are written only through these two appends.
// Appends `count` (1 to 4) command bytes (low 8 bits of each value), growing the
// buffer in 16 KiB steps; error 2 when memory is exhausted.
void append_command_bytes(memory_image& image, const int* bytes, uint32_t count);
// Appends `count` bytes of sample data, growing the buffer by exactly that
// much (error 2 on failure), and returns where they go for the caller to
// fill before anything else is appended.
uint8_t* append_sample_bytes(memory_image& image, uint32_t count);
// Opens a phrase at the current end of the command data (errors 37, 10, 2).
void begin_phrase(memory_image& image, const char* file_name, long line, const char* name);
// Turns phrase offsets into image addresses (adds the size of the address table).
void relocate_phrases(memory_image& image);

