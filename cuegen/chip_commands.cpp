// SV4120 command encoding and the single path by which commands enter the image.
#include "chip_commands.h"

#include "diagnostics.h"
#include "memory_image.h"

namespace {

bool stop_generated = false;

}  // namespace

bool stop_was_generated() { return stop_generated; }

void set_stop_generated(bool generated) { stop_generated = generated; }

const command_format format_reset = {CMD_RESET, 1, 0, {}, {}, {}};
const command_format format_stop = {CMD_STOP, 1, 1, {0}, {1}, {4}};
const command_format format_setduration = {CMD_SETDURATION, 2, 1, {0}, {4095}, {4}};
const command_format format_playtone = {CMD_PLAYTONE, 2, 1, {0}, {16383}, {2}};
const command_format format_mute = {CMD_MUTE, 1, 0, {}, {}, {}};
const command_format format_unmute = {CMD_UNMUTE, 1, 0, {}, {}, {}};
const command_format format_setvolume = {CMD_SETVOLUME, 1, 1, {0}, {15}, {4}};
const command_format format_setoutputs = {CMD_SETOUTPUTS, 1, 1, {0}, {7}, {5}};
const command_format format_setclock = {CMD_SETCLOCK, 1, 3, {0, 0, 0}, {3, 1, 1}, {4, 6, 7}};
const command_format format_playpcm = {CMD_PLAYPCM, 2, 1, {-2048}, {2047}, {4}};
const command_format format_inline = {0x00, 1, 1, {0}, {255}, {0}};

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

int encode_command(const command_format& format, const int32_t* operands, int bytes[2]) {
    uint32_t word = format.opcode;
    for (int i = 0; i < format.operand_count; ++i) {
        // The field is as wide as the range: a negative PCM sample becomes
        // its 12-bit two's complement.
        const uint32_t mask = static_cast<uint32_t>(format.high[i] - format.low[i]);
        word |= (static_cast<uint32_t>(operands[i]) & mask) << format.shift[i];
    }
    bytes[0] = static_cast<int>(word & 0xFF);
    bytes[1] = static_cast<int>((word >> 8) & 0xFF);
    return format.size;
}

void emit_statement_command(const command_format& format, const char* file_name, long line,
                            const int32_t* operands) {
    check_operands(format, file_name, line, operands);
    int bytes[2];
    const int size = encode_command(format, operands, bytes);
    emit_command(file_name, line, size, bytes);
    if (&format == &format_stop) stop_generated = true;
}

void encode_setduration(uint16_t duration, int bytes[2]) {
    const int32_t operand = duration & 0x0FFF;
    encode_command(format_setduration, &operand, bytes);
}

void encode_playtone(uint16_t tone, int bytes[2]) {
    const int32_t operand = tone & 0x3FFF;
    encode_command(format_playtone, &operand, bytes);
}

void encode_playpcm(int16_t sample, int bytes[2]) {
    // The PCM word of a 16-bit sample: its top 12 bits, command code in the low nibble.
    const int32_t operand = sample >> 4;
    encode_command(format_playpcm, &operand, bytes);
}

void chip_commands_reset() { stop_generated = false; }
