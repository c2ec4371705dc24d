// The table of node kinds, in the order of node_kind.
#include "node_kinds.h"

#include "chip_commands.h"
#include "syntax_tree.h"

namespace {

constexpr bool text = true, statement = true;

const node_kind_row rows[] = {
    {"String", text, false, nullptr, nullptr},
    {"Identifier", text, false, nullptr, nullptr},
    {"Constant", false, false, nullptr, nullptr},
    {"List Reference", text, false, nullptr, nullptr},
    {"Post Increment", text, false, nullptr, nullptr},
    {"Post Decrement", text, false, nullptr, nullptr},
    {"Unary Plus", false, false, nullptr, nullptr},
    {"Unary Minus", false, false, nullptr, nullptr},
    {"Unary NOT", false, false, nullptr, nullptr},
    {"Unary Complement", false, false, nullptr, nullptr},
    {"Multiply", false, false, nullptr, nullptr},
    {"Divide", false, false, nullptr, nullptr},
    {"Modulus", false, false, nullptr, nullptr},
    {"Add", false, false, nullptr, nullptr},
    {"Subtract", false, false, nullptr, nullptr},
    {"Less-Than", false, false, nullptr, nullptr},
    {"Greater-Than", false, false, nullptr, nullptr},
    {"Less-Than-Or-Equal", false, false, nullptr, nullptr},
    {"Greater-Than-Or-Equal", false, false, nullptr, nullptr},
    {"Equal", false, false, nullptr, nullptr},
    {"Not Equal", false, false, nullptr, nullptr},
    {"Bitwise AND", false, false, nullptr, nullptr},
    {"Bitwise XOR", false, false, nullptr, nullptr},
    {"BItwise OR", false, false, nullptr, nullptr},
    {"Logical AND", false, false, nullptr, nullptr},
    {"Logical OR", false, false, nullptr, nullptr},
    {"Project Definition", false, false, nullptr, nullptr},
    {"While", false, statement, nullptr, nullptr},
    {"Assign", text, statement, nullptr, nullptr},
    {"Reset", false, statement, &format_reset, "reset"},
    {"Stop", false, statement, &format_stop, "stop"},
    {"Setduration", false, statement, &format_setduration, "setduration"},
    {"Playtone", false, statement, &format_playtone, "playtone"},
    {"Mute", false, statement, &format_mute, "mute"},
    {"Unmute", false, statement, &format_unmute, "unmute"},
    {"Setvolume", false, statement, &format_setvolume, "setvolume"},
    {"Setoutputs", false, statement, &format_setoutputs, "setoutputs"},
    {"Setclock", false, statement, &format_setclock, "setclock"},
    {"PlayADPCM", false, statement, nullptr, "playadpcm"},
    {"PlayPCM", false, statement, &format_playpcm, "playpcm"},
    {"Inline", false, statement, &format_inline, "inline"},
    {"Sequence Definition", text, false, nullptr, nullptr},
    {"Sequence Call", text, statement, nullptr, nullptr},
    {"List Definition", text, false, nullptr, nullptr},
    {"Print", false, statement, nullptr, nullptr},
    {"If", false, statement, nullptr, nullptr},
    {"Length", false, false, nullptr, nullptr},
    {"Pre Increment", false, false, nullptr, nullptr},
    {"Pre Decrement", false, false, nullptr, nullptr},
    {"Imagesize", false, false, nullptr, nullptr},
    {"Memsize", false, false, nullptr, nullptr},
    {"Addrwidth", false, false, nullptr, nullptr},
    {"Assign memsize", false, statement, nullptr, nullptr},
    {"Assign addrwidth", false, statement, nullptr, nullptr},
    {"Expression Statement", false, statement, nullptr, nullptr},
    {"PlayMIDI", false, statement, nullptr, "playMIDI"},
    {"Abort", false, statement, nullptr, "abort"},
};
static_assert(sizeof rows / sizeof rows[0] == NODE_KIND_COUNT, "one row per node kind");

const node_kind_row unknown_kind = {"", false, false, nullptr, nullptr};

}  // namespace

const node_kind_row& node_kind_info(uint32_t kind) { return kind < NODE_KIND_COUNT ? rows[kind] : unknown_kind; }
