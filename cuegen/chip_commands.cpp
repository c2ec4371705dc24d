// The single path by which commands enter the image, and the stop rule.
#include "chip_commands.h"

#include "diagnostics.h"
#include "memory_image.h"

// Carries chip commands into the image as bytes and refuses them once a stop has been emitted. A
// statement's operands are range-checked and encoded, then the configuration, stop flag and budget
// are checked before the append. The flag lives in the image, so both emitters and
// check_phrase_open see the same state, and it must be cleared before the next phrase can emit.
bool stop_was_generated(const memory_image& image) { return image.stop_generated; }

void set_stop_generated(memory_image& image, bool generated) { image.stop_generated = generated; }

namespace {

// The stop rule, the budget and the append of one command.
[[gnu::always_inline]] inline void append_command(memory_image& image, const char* file_name, long line,
                                                  int byte_count, const int* bytes) {
    if (image.stop_generated) fatal_error(ERR_STOP_INSIDE_PHRASE, file_name, line);
    const uint32_t count = static_cast<uint32_t>(byte_count);
    check_command_budget(image, count);
    append_command_bytes(image, bytes, count);
}

// The configuration check, then append_command (inlined into both emitters).
[[gnu::always_inline]] inline void emit_checked_command(memory_image& image, const char* file_name, long line,
                                                        int byte_count, const int* bytes) {
    check_memory_config(image, file_name, line);
    append_command(image, file_name, line, byte_count, bytes);
}

}  // namespace

void emit_command(memory_image& image, const char* file_name, long line, int byte_count, const int* bytes) {
    emit_checked_command(image, file_name, line, byte_count, bytes);
}

// Leaves out only the configuration check; the stop rule and the budget still apply.
void emit_command_configured(memory_image& image, const char* file_name, long line, int byte_count, const int* bytes) {
    append_command(image, file_name, line, byte_count, bytes);
}

void check_phrase_open(const memory_image& image, const char* file_name, long line) {
    if (image.stop_generated) fatal_error(ERR_STOP_INSIDE_PHRASE, file_name, line);
}

void check_operands(const command_format& format, const char* file_name, long line, const int32_t* operands) {
    // Both bounds are inclusive and errors count operands from 1: with high[1] = 15, operands {3,
    // 16} report parameter 2, value 16.
    for (int i = 0; i < format.operand_count; ++i)
        if (operands[i] < format.low[i] || operands[i] > format.high[i])
            fatal_error(ERR_PARAMETER_RANGE, file_name, line, i + 1, operands[i]);
}

void emit_statement_command(memory_image& image, const command_format& format, const char* file_name, long line,
                            const int32_t* operands) {
    check_operands(format, file_name, line, operands);
    int bytes[2];
    const int size = encode_command(format, operands, bytes);
    emit_checked_command(image, file_name, line, size, bytes);
    // Set only after the emit, since append_command would otherwise reject the stop itself. The
    // test compares addresses, so a copy of format_stop would not count as a stop.
    if (&format == &format_stop) image.stop_generated = true;
}

