// The single path by which commands enter the image, and the stop rule.
#include "chip_commands.h"

#include "diagnostics.h"
#include "memory_image.h"

namespace {

bool stop_generated = false;

}  // namespace

bool stop_was_generated() { return stop_generated; }

void set_stop_generated(bool generated) { stop_generated = generated; }

void emit_command(const char* file_name, long line, int byte_count, const int* bytes) {
    if (byte_count < 1 || byte_count > 4) internal_error();
    check_memory_config(file_name, line);
    check_phrase_open(file_name, line);
    const uint32_t count = static_cast<uint32_t>(byte_count);
    check_command_budget(count);
    reserve_command_bytes(count);
    for (uint32_t i = 0; i < count; ++i)
        image_buffer.data[image_buffer.length++] = static_cast<uint8_t>(bytes[i] & 0xFF);
    update_image_size();
}

void check_phrase_open(const char* file_name, long line) {
    if (stop_generated) fatal_error(ERR_STOP_INSIDE_PHRASE, file_name, line);
}

void check_operands(const command_format& format, const char* file_name, long line, const int32_t* operands) {
    for (int i = 0; i < format.operand_count; ++i)
        if (operands[i] < format.low[i] || operands[i] > format.high[i])
            fatal_error(ERR_PARAMETER_RANGE, file_name, line, i + 1, operands[i]);
}

void emit_statement_command(const command_format& format, const char* file_name, long line,
                            const int32_t* operands) {
    check_operands(format, file_name, line, operands);
    int bytes[2];
    const int size = encode_command(format, operands, bytes);
    emit_command(file_name, line, size, bytes);
    if (&format == &format_stop) stop_generated = true;
}

void chip_commands_reset() { stop_generated = false; }
