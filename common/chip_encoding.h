// SV4120 command encoding, both directions: the layout of every command, the
// PCM word, the ADPCM header and the tone of every MIDI key.
#pragma once
#include <cstddef>
#include <cstdint>

enum chip_opcode : uint8_t {
    CMD_RESET = 0x00,
    CMD_STOP = 0x01,
    CMD_SETDURATION = 0x02,
    CMD_PLAYTONE = 0x03,
    CMD_MUTE = 0x04,
    CMD_UNMUTE = 0x05,
    CMD_SETVOLUME = 0x08,
    CMD_SETOUTPUTS = 0x09,
    CMD_PLAYADPCM = 0x1A,
    CMD_SETCLOCK = 0x0C,
    CMD_PLAYPCM = 0x0E,
};

// Layout of the command of one playback statement: the operands, in
// parameter order, are range-checked and OR-ed into a 1- or 2-byte word
// (low byte first) at their shifts, each masked to its field width.
struct command_format {
    uint8_t opcode;         // the bits that are not operands
    uint8_t size;           // 1 or 2 bytes
    uint8_t operand_count;  // 0..3
    int32_t low[3];
    int32_t high[3];
    uint8_t shift[3];
    const char* name;       // the script statement
};

extern const command_format format_reset;
extern const command_format format_stop;
extern const command_format format_setduration;
extern const command_format format_playtone;
extern const command_format format_mute;
extern const command_format format_unmute;
extern const command_format format_setvolume;
extern const command_format format_setoutputs;
extern const command_format format_setclock;
extern const command_format format_playpcm;
extern const command_format format_inline;

// Builds the bytes of a command whose operands are in range; returns the size.
int encode_command(const command_format& format, const int32_t* operands, int bytes[2]);

// Two-byte encodings, low byte first.
void encode_setduration(uint16_t duration, int bytes[2]);
void encode_playtone(uint16_t tone, int bytes[2]);

// The PCM word of a 16-bit sample: its top 12 bits with the play-PCM command
// code (0xE) in the low nibble, low byte first.
inline void put_pcm_word(uint8_t* out, int16_t sample) {
    const uint16_t bits = static_cast<uint16_t>(sample);
    out[0] = static_cast<uint8_t>((bits & 0xF0) | 0x0E);
    out[1] = static_cast<uint8_t>(bits >> 8);
}

// The sample a PCM word plays: its 12 bits as a 16-bit value, low nibble 0.
inline int16_t pcm_word_sample(const uint8_t* word) {
    return static_cast<int16_t>(static_cast<uint16_t>((word[0] & 0xF0) | (word[1] << 8)));
}

// True when the byte starts a PCM word.
inline bool is_pcm_word_start(uint8_t byte) { return (byte & 0x0F) == CMD_PLAYPCM; }

// Bytes of the ADPCM header (command code and data count) for an address size
// of 2 or 3 bytes.
inline uint32_t adpcm_header_length(uint32_t address_bytes) { return 1 + address_bytes; }

// Chip tone of each MIDI key 0..127, before pitch bend and octave folding:
// round(4.096 * 440 * 2^((k - 69) / 12)), so key 69 (440 Hz) is 1802.
extern const uint32_t note_tone_table[128];
// The tone (0..16383) that playMIDI plays for a key under a 14-bit pitch
// bend (8192: none): the table's tone bent by up to a sixth, folded down by
// octaves into range.
uint16_t tone_value(uint8_t key, uint16_t bend);
// Tones per hertz: a tone value t sounds at t / tone_per_hz Hz.
constexpr double tone_per_hz = 4.096;

enum command_kind {
    KIND_RESET,
    KIND_STOP,
    KIND_SETDURATION,
    KIND_PLAYTONE,
    KIND_MUTE,
    KIND_UNMUTE,
    KIND_SETVOLUME,
    KIND_SETOUTPUTS,
    KIND_SETCLOCK,
    KIND_PLAYPCM,
    KIND_PLAYADPCM,
    KIND_INLINE,
};

// Why a byte reads as an inline byte.
enum inline_reason {
    INLINE_NONE,     // a command
    INLINE_NO_LAYOUT,  // its fixed bits match no command
    INLINE_CUT_OFF,    // the command it starts does not end before the limit
};

struct decoded_command {
    command_kind kind;
    const command_format* format;  // null for ADPCM
    uint32_t length;               // bytes, ADPCM data included
    int32_t operands[3];           // as the statement gives them; inline: the byte
    uint32_t data_count;           // ADPCM: the data bytes that follow the header
    inline_reason reason;
};

// Reads the command at `bytes`, of which `available` (at least 1) may be
// used; `address_bytes` (2 or 3) sizes the ADPCM count.
decoded_command decode_command(const uint8_t* bytes, size_t available, uint32_t address_bytes);

// The statement name of a decoded command ("playADPCM" for ADPCM).
const char* command_name(const decoded_command& command);
