// The memory image: configuration, budget, command data and phrases.
#pragma once
#include <cstdint>

struct phrase_entry {
    uint32_t offset;  // into image_buffer; an image address after relocate_phrases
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

extern image_buffer_state image_buffer;
extern phrase_table_state phrase_table;
extern uint32_t imagesize;
extern uint32_t addrwidth;
extern bool addrwidth_assigned;
extern uint32_t memsize;
extern bool memsize_assigned;

void reset_image();
void update_image_size();
void check_memory_config(const char* file_name, long line);
// Error 10 when `extra` more command bytes would not fit.
void check_command_budget(uint32_t extra);
// Makes room for `extra` more bytes the way commands grow the buffer (16 KiB steps).
void reserve_command_bytes(uint32_t extra);
// Makes room for exactly `extra` more bytes (sample data); error 2 on failure.
void reserve_exact_bytes(uint32_t extra);
void begin_phrase(const char* file_name, long line, const char* name);
void relocate_phrases();

// Clears the configuration flags and the image (start of a compile).
void memory_image_reset();
