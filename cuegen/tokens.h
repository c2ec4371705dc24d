// Token codes returned by next_token; one-character operators are their own
// character code and 0 is the end of input.
#pragma once

// The named codes run without a gap from 258 to 294, above 0 to 255, the values a one-character
// operator can have as its own code. So '<' (60) and TOKEN_LESS_EQUAL (284) cannot be mistaken for
// each other. A code added below 256 would break that, and 0 must stay free for the end of input.
enum token_code {
    TOKEN_IDENTIFIER = 258,
    TOKEN_STRING = 259,
    TOKEN_CONSTANT = 260,
    TOKEN_PLAYMIDI = 261,
    TOKEN_ADDRWIDTH = 262,
    TOKEN_MEMSIZE = 263,
    TOKEN_IMAGESIZE = 264,
    TOKEN_ABORT = 265,
    TOKEN_IF = 266,
    TOKEN_ELSE = 267,
    TOKEN_RESET = 268,
    TOKEN_STOP = 269,
    TOKEN_SETDURATION = 270,
    TOKEN_PLAYTONE = 271,
    TOKEN_MUTE = 272,
    TOKEN_UNMUTE = 273,
    TOKEN_SETVOLUME = 274,
    TOKEN_SETOUTPUTS = 275,
    TOKEN_SETCLOCK = 276,
    TOKEN_PLAYADPCM = 277,
    TOKEN_PLAYPCM = 278,
    TOKEN_INLINE = 279,
    TOKEN_PRINT = 280,
    TOKEN_LENGTH = 281,
    TOKEN_INCREMENT = 282,      // ++
    TOKEN_DECREMENT = 283,      // --
    TOKEN_LESS_EQUAL = 284,     // <=
    TOKEN_GREATER_EQUAL = 285,  // >=
    TOKEN_EQUAL = 286,          // ==
    TOKEN_NOT_EQUAL = 287,      // !=
    TOKEN_AND = 288,            // &&
    TOKEN_OR = 289,             // ||
    TOKEN_SEQUENCE = 290,
    TOKEN_LIST = 291,
    TOKEN_PLAYLIST = 292,
    TOKEN_WHILE = 293,
    TOKEN_END = 294,
};
