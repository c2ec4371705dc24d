// SV4120 command encoding, both directions.
#include "chip_encoding.h"

// Each row gives opcode, size, operand count, lowest values, highest values, shifts and name. The
// encoder and the decoder both work from these rows, so a changed row changes both directions.
const command_format format_reset = {CMD_RESET, 1, 0, {}, {}, {}, "reset"};
const command_format format_stop = {CMD_STOP, 1, 1, {0}, {1}, {4}, "stop"};
const command_format format_setduration = {CMD_SETDURATION, 2, 1, {0}, {4095}, {4}, "setduration"};
const command_format format_playtone = {CMD_PLAYTONE, 2, 1, {0}, {16383}, {2}, "playtone"};
const command_format format_mute = {CMD_MUTE, 1, 0, {}, {}, {}, "mute"};
const command_format format_unmute = {CMD_UNMUTE, 1, 0, {}, {}, {}, "unmute"};
const command_format format_setvolume = {CMD_SETVOLUME, 1, 1, {0}, {15}, {4}, "setvolume"};
const command_format format_setoutputs = {CMD_SETOUTPUTS, 1, 1, {0}, {7}, {5}, "setoutputs"};
const command_format format_setclock = {CMD_SETCLOCK, 1, 3, {0, 0, 0}, {3, 1, 1}, {4, 6, 7}, "setclock"};
// The one signed operand: its range spans 4095, which gives a 12-bit field above the low nibble.
const command_format format_playpcm = {CMD_PLAYPCM, 2, 1, {-2048}, {2047}, {4}, "playPCM"};
const command_format format_inline = {0x00, 1, 1, {0}, {255}, {0}, "inline"};

// The top keys exceed 16383, the largest playtone operand; tone_value halves them until they fit.
const uint32_t note_tone_table[128] = {
    33,    35,    38,    40,    42,    45,    47,    50,    53,    56,    60,    63,    67,
    71,    75,    80,    84,    89,    95,    100,   106,   113,   119,   126,   134,   142,
    150,   159,   169,   179,   189,   201,   213,   225,   239,   253,   268,   284,   301,
    319,   338,   358,   379,   401,   425,   451,   477,   506,   536,   568,   601,   637,
    675,   715,   758,   803,   851,   901,   955,   1011,  1072,  1135,  1203,  1274,  1350,
    1430,  1515,  1606,  1701,  1802,  1909,  2023,  2143,  2271,  2406,  2549,  2700,  2861,
    3031,  3211,  3402,  3604,  3819,  4046,  4286,  4541,  4811,  5098,  5401,  5722,  6062,
    6422,  6804,  7209,  7638,  8092,  8573,  9083,  9623,  10195, 10801, 11444, 12124, 12845,
    13609, 14418, 15275, 16184, 17146, 18165, 19246, 20390, 21602, 22887, 24248, 25690, 27217,
    28836, 30551, 32367, 34292, 36331, 38491, 40780, 43205, 45774, 48496, 51380,
};

namespace {

// The bits of a format's word that its operands fill.
uint32_t operand_bits(const command_format& format) {
    // High minus low serves as the field mask, so every operand range must span a power of two
    // less one. For setclock, 3 at shift 4 and 1 at shifts 6 and 7 give 0xF0.
    uint32_t bits = 0;
    for (int i = 0; i < format.operand_count; ++i)
        bits |= static_cast<uint32_t>(format.high[i] - format.low[i]) << format.shift[i];
    return bits;
}

struct decode_row {
    const command_format* format;
    command_kind kind;
};

// Every command that a first byte can start, ADPCM aside. The fixed bits of
// each layout lie in its first byte, so the first byte alone selects the row.
const decode_row decode_rows[] = {
    {&format_reset, KIND_RESET},           {&format_stop, KIND_STOP},
    {&format_setduration, KIND_SETDURATION}, {&format_playtone, KIND_PLAYTONE},
    {&format_mute, KIND_MUTE},             {&format_unmute, KIND_UNMUTE},
    {&format_setvolume, KIND_SETVOLUME},   {&format_setoutputs, KIND_SETOUTPUTS},
    {&format_setclock, KIND_SETCLOCK},     {&format_playpcm, KIND_PLAYPCM},
};

// An inline byte has length 1, so a caller that advances by the length tries the very next byte as
// a command.
decoded_command inline_byte(uint8_t byte, inline_reason reason) {
    return {KIND_INLINE, &format_inline, 1, {byte, 0, 0}, 0, reason};
}

}  // namespace

// Ranges are not checked here: excess operand bits are masked off. Both bytes are written even for
// a one-byte command, so callers must go by the returned size. For playPCM, -1 becomes 0xFFF, the
// word 0xFFFE and the bytes FE FF.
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

void encode_setduration(uint16_t duration, int bytes[2]) {
    // Only the low 12 bits are kept, so 4096 wraps to 0 instead of stopping at 4095.
    const int32_t operand = duration & 0x0FFF;
    encode_command(format_setduration, &operand, bytes);
}

void encode_playtone(uint16_t tone, int bytes[2]) {
    const int32_t operand = tone & 0x3FFF;
    encode_command(format_playtone, &operand, bytes);
}

decoded_command decode_command(const uint8_t* bytes, size_t available, uint32_t address_bytes) {
    const uint8_t first = bytes[0];
    // ADPCM has no row because its length depends on the address size and on its own data count.
    if (first == CMD_PLAYADPCM) {
        const uint32_t header = adpcm_header_length(address_bytes);
        if (available < header) return inline_byte(first, INLINE_CUT_OFF);
        uint32_t count = 0;
        for (uint32_t i = 0; i < address_bytes; ++i) count |= static_cast<uint32_t>(bytes[1 + i]) << (8 * i);
        // Subtracting the header, which the check above proved to be available, avoids the
        // overflow that adding a huge count to it could cause.
        if (available - header < count) return inline_byte(first, INLINE_CUT_OFF);
        return {KIND_PLAYADPCM, nullptr, header + count, {}, count, INLINE_NONE};
    }
    for (const decode_row& row : decode_rows) {
        const command_format& format = *row.format;
        // The first-byte bits that no operand covers must equal the opcode. For setoutputs the
        // operand takes 0xE0, leaving 0x1F: 0x29 matches opcode 0x09 with operand 1, while 0x19
        // does not match.
        const uint32_t fixed = ~operand_bits(format) & 0xFF;
        if ((first & fixed) != format.opcode) continue;
        if (available < format.size) return inline_byte(first, INLINE_CUT_OFF);
        const uint32_t word = first | (format.size == 2 ? static_cast<uint32_t>(bytes[1]) << 8 : 0);
        decoded_command command = {row.kind, &format, format.size, {}, 0, INLINE_NONE};
        for (int i = 0; i < format.operand_count; ++i) {
            const uint32_t mask = static_cast<uint32_t>(format.high[i] - format.low[i]);
            int32_t value = static_cast<int32_t>((word >> format.shift[i]) & mask);
            // Restores the sign of a PCM operand: field 4095 is above 2047, so 4096 is subtracted
            // and -1 results. Unsigned fields never get here, as their highest value equals the
            // mask.
            if (value > format.high[i]) value -= static_cast<int32_t>(mask + 1);
            command.operands[i] = value;
        }
        return command;
    }
    return inline_byte(first, INLINE_NO_LAYOUT);
}

const char* command_name(const decoded_command& command) {
    // The kind is tested first because an ADPCM command has a null format.
    return command.kind == KIND_PLAYADPCM ? "playADPCM" : command.format->name;
}

uint16_t tone_value(uint8_t key, uint16_t bend) {
    int64_t tone = note_tone_table[key & 0x7F];
    // Multiplying before dividing keeps the fraction of the bend. Key 69 at bend 0 gives 1802 -
    // 300 = 1502. Unbent key 127 starts at 51380 and is halved twice below, to 12845.
    tone += tone * (static_cast<int64_t>(bend) - 8192) / 49152;
    if (tone < 0) tone = 0;
    while (tone > 16383) tone /= 2;
    return static_cast<uint16_t>(tone);
}
