// One constant row per node kind (from node_kinds.def): what the dump, the
// generator and the MIDI import know of it, kept in one table so that they
// cannot disagree.
#pragma once
#include <cstdint>

struct command_format;

struct node_kind_row {
    const char* display_name;       // as the dump prints it
    bool dump_shows_text;           // the dump shows the node's text after its position
    bool is_statement;              // execute_node runs it (and its successors) as statements
    const command_format* format;   // the command a playback statement emits, or null
    const char* trace_word;         // the command's word in trace lines, or null
};

// The row of a kind; an unknown kind has an empty name and nothing else.
const node_kind_row& node_kind_info(uint32_t kind);
