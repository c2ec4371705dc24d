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

// Set right after a stop has been emitted; cleared at playlist and phrase start.
extern bool stop_generated;

// Appends one command of 1..4 bytes (low 8 bits of each value) after the
// configuration, stop-rule and budget checks.
void emit_command(const char* file_name, long line, int byte_count, const int* bytes);
// Error 35 while stop_generated is set.
void check_phrase_open(const char* file_name, long line);

// Two-byte encodings, low byte first.
void encode_setduration(uint16_t duration, int bytes[2]);
void encode_playtone(uint16_t tone, int bytes[2]);
void encode_playpcm(int16_t sample, int bytes[2]);

void chip_commands_reset();
