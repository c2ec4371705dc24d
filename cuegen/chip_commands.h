// The single path by which commands enter the image, and the stop rule.
#pragma once
#include <cstdint>

#include "chip_encoding.h"

struct memory_image;

// The stop rule's flag: set right after a stop has been emitted, cleared at
// playlist and phrase start.
bool stop_was_generated(const memory_image& image);
void set_stop_generated(memory_image& image, bool generated);

// Appends one command of 1..4 bytes (low 8 bits of each value) after the
// configuration, stop-rule and budget checks.
void emit_command(memory_image& image, const char* file_name, long line, int byte_count, const int* bytes);
// emit_command for a caller that has just checked the memory configuration.
void emit_command_configured(memory_image& image, const char* file_name, long line, int byte_count, const int* bytes);
// Error 35 while stop_generated is set.
void check_phrase_open(const memory_image& image, const char* file_name, long line);

// Error 9 for the first operand outside its range.
void check_operands(const command_format& format, const char* file_name, long line, const int32_t* operands);
// Range check, encoding and emit_command for one statement; a stop sets stop_generated.
void emit_statement_command(memory_image& image, const command_format& format, const char* file_name, long line,
                            const int32_t* operands);

