// The single path by which commands enter the image, and the stop rule.
#pragma once
#include <cstdint>

#include "chip_encoding.h"

// The stop rule's flag: set right after a stop has been emitted, cleared at
// playlist and phrase start.
bool stop_was_generated();
void set_stop_generated(bool generated);

// Appends one command of 1..4 bytes (low 8 bits of each value) after the
// configuration, stop-rule and budget checks.
void emit_command(const char* file_name, long line, int byte_count, const int* bytes);
// emit_command for a caller that has just checked the memory configuration.
void emit_command_configured(const char* file_name, long line, int byte_count, const int* bytes);
// Error 35 while stop_generated is set.
void check_phrase_open(const char* file_name, long line);

// Error 9 for the first operand outside its range.
void check_operands(const command_format& format, const char* file_name, long line, const int32_t* operands);
// Range check, encoding and emit_command for one statement; a stop sets stop_generated.
void emit_statement_command(const command_format& format, const char* file_name, long line,
                            const int32_t* operands);

