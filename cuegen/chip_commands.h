// SV4120 command encoding and the single path by which commands enter the image.
#pragma once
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

// The stop rule's flag: set right after a stop has been emitted, cleared at
// playlist and phrase start.
bool stop_was_generated();
void set_stop_generated(bool generated);

// Appends one command of 1..4 bytes (low 8 bits of each value) after the
// configuration, stop-rule and budget checks.
void emit_command(const char* file_name, long line, int byte_count, const int* bytes);
// Error 35 while stop_generated is set.
void check_phrase_open(const char* file_name, long line);

// Error 9 for the first operand outside its range.
void check_operands(const command_format& format, const char* file_name, long line, const int32_t* operands);
// Builds the bytes of a command whose operands are in range; returns the size.
int encode_command(const command_format& format, const int32_t* operands, int bytes[2]);
// Range check, encoding and emit_command for one statement; a stop sets stop_generated.
void emit_statement_command(const command_format& format, const char* file_name, long line,
                            const int32_t* operands);

// Two-byte encodings, low byte first.
void encode_setduration(uint16_t duration, int bytes[2]);
void encode_playtone(uint16_t tone, int bytes[2]);
void encode_playpcm(int16_t sample, int bytes[2]);

void chip_commands_reset();
