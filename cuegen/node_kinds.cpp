// The table of node kinds, made from node_kinds.def.
#include "node_kinds.h"

#include "chip_commands.h"
#include "syntax_tree.h"

namespace {

// Expands node_kinds.def into a constant table indexed by node kind, so its entries must stand in
// the order of the kinds' numbers.
constexpr bool text = true, no_text = false, statement = true, not_statement = false;

const node_kind_row rows[] = {
#define SV_NODE_KIND(name, display, shows_text, is_statement, format, trace) \
    {display, shows_text, is_statement, format, trace},
#include "node_kinds.def"
#undef SV_NODE_KIND
};
// Catches a missing or extra row, but not two rows swapped.
static_assert(sizeof rows / sizeof rows[0] == NODE_KIND_COUNT, "one row per node kind");

const node_kind_row unknown_kind = {"", false, false, nullptr, nullptr};

}  // namespace

const node_kind_row& node_kind_info(uint32_t kind) { return kind < NODE_KIND_COUNT ? rows[kind] : unknown_kind; }
