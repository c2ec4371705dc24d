// The generator: runs the script at compile time and emits chip commands.
#include "codegen.h"

#include <array>
#include <cstdlib>
#include <new>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "chip_commands.h"
#include "codegen_trace.h"
#include "diagnostics.h"
#include "image.h"
#include "image_writers.h"
#include "memory_image.h"
#include "midi_import.h"
#include "node_kinds.h"
#include "options.h"
#include "symbols.h"
#include "syntax_tree.h"

namespace {

const char* const global_scope = "";

// Deepest chain of sequence calls; a deeper call is error 53. Each call level
// costs a few statement frames; this keeps even a sanitizer build well inside
// an 8 MB stack (measured: about 1.3 KB per level there).
constexpr uint32_t max_call_depth = 1000;
// Deepest nesting of statement lists (blocks and call levels together) at
// which a further call is still made: bounds the stack when every level of a
// recursion also nests blocks.
constexpr uint32_t max_block_depth_at_call = 6000;

// The generator's state for one run, reset as a whole.
struct generator_state {
    bool tracing = false;               // the trace flag of the run, read when generation starts
    bool playlist_handled = false;      // error 43 for a second playlist
    bool global_hits_shadowed = false;  // a variable or parameter has the name of a global
    uint32_t call_depth = 0;
    uint32_t block_depth = 0;
    // The operator nodes of the chains being evaluated, outermost first; each
    // evaluate_binary_chain call owns the entries above the size it found.
    std::vector<syntax_node*> binary_chain;
};
generator_state state;

// ---- errors (kept out of line so the recursive frames stay small) ----

[[noreturn, gnu::cold, gnu::noinline]] void node_error(int code, const syntax_node* node) {
    fatal_error(code, node->file_name, node->line);
}

[[noreturn, gnu::cold, gnu::noinline]] void node_error(int code, const syntax_node* node, const char* text) {
    fatal_error(code, node->file_name, node->line, text);
}

[[noreturn, gnu::cold, gnu::noinline]] void list_index_error(const syntax_node* node, int32_t index) {
    fatal_error(ERR_LIST_INDEX_RANGE, node->file_name, node->line, node->text, static_cast<long>(index));
}

// ---- name resolution ----

// The symbol cached on `node` for `scope`, when it is still the right one.
// Symbols are never removed, so a hit in the scope itself stays valid; a hit
// found by falling back to the global scope stays valid only while no
// variable or parameter has been created under the name of a global.
inline symbol* cached_symbol(const syntax_node* node, const char* scope, bool global_fallback) {
    if (node->cached_scope != scope) return nullptr;  // (set only together with the symbol)
    if (!node->cached_from_global) return node->cached_symbol;
    return global_fallback && !state.global_hits_shadowed ? node->cached_symbol : nullptr;
}

// The variable cached on `node` when it was found in `scope` itself (the
// common case inside loops), or none.
inline symbol* cached_variable(const syntax_node* node, const char* scope) {
    symbol* entry = cached_symbol(node, scope, false);
    return entry && !entry->definition ? entry : nullptr;
}

// Looks the node's name up in `scope` (then in the global scope when allowed) and caches the hit.
[[gnu::noinline]] symbol* lookup_name(syntax_node* node, const char* scope, bool global_fallback) {
    symbol* entry = lookup_symbol(scope, node->text);
    bool from_global = false;
    if (!entry && global_fallback && scope[0] != '\0') {
        entry = lookup_symbol(global_scope, node->text);
        from_global = true;
    }
    if (entry) {
        node->cached_symbol = entry;
        node->cached_scope = scope;
        node->cached_from_global = from_global;
    }
    return entry;
}

// The symbol a name stands for in `scope`, or none.
inline symbol* resolve(syntax_node* node, const char* scope, bool global_fallback) {
    symbol* entry = cached_symbol(node, scope, global_fallback);
    return entry ? entry : lookup_name(node, scope, global_fallback);
}

// Creates a variable or parameter in `scope` and caches it on the node.
symbol* create_symbol(syntax_node* node, const char* scope) {
    symbol* entry = insert_symbol(scope, node->text);
    if (!state.global_hits_shadowed && lookup_symbol(global_scope, node->text)) state.global_hits_shadowed = true;
    node->cached_symbol = entry;
    node->cached_scope = scope;
    node->cached_from_global = false;
    return entry;
}

// The variable a name stands for: error 3 when missing, 38 when not a variable.
[[gnu::noinline]] symbol* variable_symbol(syntax_node* node, const char* scope) {
    symbol* entry = resolve(node, scope, false);
    if (!entry) node_error(ERR_UNDEFINED_SYMBOL, node, node->text);
    if (entry->definition) node_error(ERR_NOT_A_VARIABLE, node, node->text);
    return entry;
}

// The variable a name stands for, taken straight from the node's cache when
// that holds it (the common case inside loops), else as variable_symbol finds it.
inline symbol* variable_of(syntax_node* node, const char* scope) {
    symbol* entry = cached_variable(node, scope);
    return entry ? entry : variable_symbol(node, scope);
}

// The list definition a name stands for: error 3 when missing, 39 when not a list.
syntax_node* list_definition(syntax_node* node, const char* scope) {
    symbol* entry = resolve(node, scope, true);
    if (!entry) node_error(ERR_UNDEFINED_SYMBOL, node, node->text);
    if (!entry->definition || entry->definition->kind != NODE_LIST_DEFINITION)
        node_error(ERR_NOT_A_LIST, node, node->text);
    return entry->definition;
}

// ---- expressions ----
// The evaluator comes in two forms chosen once per run: with trace lines
// (`traced`) and without. Without tracing, each expression node gets a small
// evaluator specialised for its kind and operand shapes the first time it is
// evaluated (see fast_value); the traced form walks the tree generically.

template <bool traced> int32_t evaluate_as(const char* scope, syntax_node* node);
int32_t fast_value(const char* scope, syntax_node* node);

// Evaluates one expression in the form the run needs.
inline int32_t evaluate(const char* scope, syntax_node* node) {
    return state.tracing ? evaluate_as<true>(scope, node) : fast_value(scope, node);
}

// Wrapping 32-bit arithmetic on the two operand values.
inline int32_t binary_result(node_kind kind, int32_t a, int32_t b) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (kind) {
    case NODE_MULTIPLY: return static_cast<int32_t>(ua * ub);
    case NODE_DIVIDE: return b == -1 ? static_cast<int32_t>(0u - ua) : a / b;  // INT_MIN / -1 wraps
    case NODE_MODULUS: return b == -1 ? 0 : a % b;
    case NODE_ADD: return static_cast<int32_t>(ua + ub);
    case NODE_SUBTRACT: return static_cast<int32_t>(ua - ub);
    case NODE_LESS_THAN: return a < b;
    case NODE_GREATER_THAN: return a > b;
    case NODE_LESS_THAN_OR_EQUAL: return a <= b;
    case NODE_GREATER_THAN_OR_EQUAL: return a >= b;
    case NODE_EQUAL: return a == b;
    case NODE_NOT_EQUAL: return a != b;
    case NODE_BITWISE_AND: return static_cast<int32_t>(ua & ub);
    case NODE_BITWISE_XOR: return static_cast<int32_t>(ua ^ ub);
    case NODE_BITWISE_OR: return static_cast<int32_t>(ua | ub);
    case NODE_LOGICAL_AND: return a != 0 && b != 0;
    default: return a != 0 || b != 0;  // NODE_LOGICAL_OR
    }
}

// A variable's value.
template <bool traced>
inline int32_t variable_value(const char* scope, syntax_node* node) {
    const int32_t value = variable_of(node, scope)->value;
    if (traced) trace_read(node, value);
    return value;
}

// An operand: constants and variables are read in place, anything else is
// evaluated by a nested call.
template <bool traced>
inline int32_t operand_value(const char* scope, syntax_node* node) {
    if (node) {
        if (node->kind == NODE_CONSTANT) return node->value;
        if (node->kind == NODE_IDENTIFIER) return variable_value<traced>(scope, node);
    }
    return evaluate_as<traced>(scope, node);
}

// ++x, --x, x++, x--: stores the new value and returns the expression's value.
template <bool traced>
int32_t update_variable(const char* scope, syntax_node* node) {
    symbol* entry = variable_of(node, scope);
    const int32_t old = entry->value;
    const bool increment = node->kind == NODE_POST_INCREMENT || node->kind == NODE_PRE_INCREMENT;
    const int32_t updated = static_cast<int32_t>(static_cast<uint32_t>(old) + (increment ? 1u : 0xFFFFFFFFu));
    entry->value = updated;
    const bool post = node->kind == NODE_POST_INCREMENT || node->kind == NODE_POST_DECREMENT;
    if (traced) trace_update(node, post ? old : updated, updated);
    return post ? old : updated;
}

// name[index]: the element, evaluated in the global scope.
[[gnu::noinline]] int32_t list_element(const char* scope, syntax_node* node) {
    const list_elements elements = list_elements_of(list_definition(node, scope));
    const int32_t index = evaluate(scope, node->operand1);
    if (index < 0 || static_cast<uint64_t>(index) >= elements.count) list_index_error(node, index);
    const int32_t value = evaluate(global_scope, elements.items[index]);
    if (state.tracing) trace_list_element(node, index, value);
    return value;
}

// length(name): the number of elements of the list.
[[gnu::noinline]] int32_t list_length(const char* scope, syntax_node* node) {
    const int32_t count = static_cast<int32_t>(list_elements_of(list_definition(node, scope)).count);
    if (state.tracing) trace_list_length(node, count);
    return count;
}

// True for the kinds of the two-operand operators (numbered from
// NODE_MULTIPLY to NODE_LOGICAL_OR, in the order of binary_result).
inline bool is_binary(node_kind kind) { return kind >= NODE_MULTIPLY && kind <= NODE_LOGICAL_OR; }


// A binary operator, with the operators nested in its left operand: 1 + 2 +
// 3 + ... nests to the left as deep as the chain is long, without any limit
// from the parse stack. The chain is walked with a loop, in the order of a
// recursive walk (left operand, right operand, operator), so that the stack
// only grows with the nesting of right operands and parentheses.
template <bool traced>
[[gnu::noinline]] int32_t evaluate_binary_chain(const char* scope, syntax_node* node) {
    const size_t base = state.binary_chain.size();
    syntax_node* leftmost = node;
    for (; leftmost && is_binary(leftmost->kind); leftmost = leftmost->operand1) state.binary_chain.push_back(leftmost);
    int32_t left = operand_value<traced>(scope, leftmost);
    for (size_t i = state.binary_chain.size(); i > base; --i) {
        syntax_node* link = state.binary_chain[i - 1];
        const int32_t right = operand_value<traced>(scope, link->operand2);
        if (right == 0 && (link->kind == NODE_DIVIDE || link->kind == NODE_MODULUS))
            node_error(ERR_DIVISION_BY_ZERO, link);
        const int32_t result = binary_result(link->kind, left, right);
        if (traced) trace_binary(link, left, right, result);
        left = result;
    }
    state.binary_chain.resize(base);
    return left;
}

// Evaluates one expression node (its `next` is not followed).
template <bool traced>
[[gnu::hot]] int32_t evaluate_as(const char* scope, syntax_node* node) {
    if (!node) return 0;
    switch (node->kind) {
    case NODE_CONSTANT: return node->value;
    case NODE_IDENTIFIER: return variable_value<traced>(scope, node);
    case NODE_POST_INCREMENT:
    case NODE_POST_DECREMENT:
    case NODE_PRE_INCREMENT:
    case NODE_PRE_DECREMENT: return update_variable<traced>(scope, node);
    case NODE_UNARY_PLUS:
    case NODE_UNARY_MINUS:
    case NODE_UNARY_NOT:
    case NODE_UNARY_COMPLEMENT: {
        const int32_t value = operand_value<traced>(scope, node->operand1);
        const uint32_t bits = static_cast<uint32_t>(value);
        int32_t result = value;
        if (node->kind == NODE_UNARY_MINUS) result = static_cast<int32_t>(0u - bits);
        else if (node->kind == NODE_UNARY_NOT) result = value == 0;
        else if (node->kind == NODE_UNARY_COMPLEMENT) result = static_cast<int32_t>(~bits);
        if (traced) trace_unary(node, value, result);
        return result;
    }
    case NODE_LIST_REFERENCE: return list_element(scope, node);
    case NODE_LENGTH: return list_length(scope, node);
    case NODE_IMAGESIZE: return static_cast<int32_t>(imagesize);
    case NODE_MEMSIZE: return static_cast<int32_t>(memsize);
    case NODE_ADDRWIDTH: return static_cast<int32_t>(addrwidth);
    default:
        if (is_binary(node->kind)) return evaluate_binary_chain<traced>(scope, node);
        internal_error();
    }
}

// ---- specialised evaluators (untraced runs) ----

using evaluator = int32_t (*)(const char* scope, syntax_node* node);

// What a binary operator's operand is: its value is read in place for the
// first two, the third calls the operand's own evaluator.
enum operand_shape { SHAPE_CONSTANT, SHAPE_VARIABLE, SHAPE_EXPRESSION };
constexpr size_t shape_count = 3;
constexpr size_t binary_kind_count = NODE_LOGICAL_OR - NODE_MULTIPLY + 1;

template <operand_shape shape>
inline int32_t shaped_value(const char* scope, syntax_node* node) {
    if constexpr (shape == SHAPE_CONSTANT)
        return node->value;
    else if constexpr (shape == SHAPE_VARIABLE)
        return variable_of(node, scope)->value;
    else
        return node->fast_evaluate(scope, node);
}

// A binary operator with both operand shapes fixed; same order, errors and
// results as evaluate_as.
template <node_kind kind, operand_shape left_shape, operand_shape right_shape>
[[gnu::always_inline]] inline int32_t binary_value(const char* scope, syntax_node* node) {
    const int32_t left = shaped_value<left_shape>(scope, node->operand1);
    const int32_t right = shaped_value<right_shape>(scope, node->operand2);
    if constexpr (kind == NODE_DIVIDE || kind == NODE_MODULUS)
        if (right == 0) node_error(ERR_DIVISION_BY_ZERO, node);
    return binary_result(kind, left, right);
}

// The code made for one binary operator and operand shapes: its evaluator,
// and (further down) an assignment and a while loop with it inlined.
template <node_kind kind, operand_shape left_shape, operand_shape right_shape>
struct binary_form {
    static int32_t evaluate(const char* scope, syntax_node* node) {
        return binary_value<kind, left_shape, right_shape>(scope, node);
    }
    static void assign(const char* scope, syntax_node* node);
    static void loop(const char* scope, syntax_node* node);
};

// Binary forms are numbered (kind - NODE_MULTIPLY, left shape, right shape).
constexpr size_t binary_form_count = binary_kind_count * shape_count * shape_count;
constexpr size_t no_binary_form = binary_form_count;

template <size_t index>
using numbered_binary_form = binary_form<static_cast<node_kind>(NODE_MULTIPLY + index / (shape_count * shape_count)),
                                         static_cast<operand_shape>(index / shape_count % shape_count),
                                         static_cast<operand_shape>(index % shape_count)>;

template <size_t... index>
constexpr std::array<evaluator, sizeof...(index)> make_binary_evaluators(std::index_sequence<index...>) {
    return {&numbered_binary_form<index>::evaluate...};
}
constexpr auto binary_evaluators = make_binary_evaluators(std::make_index_sequence<binary_form_count>{});

// True when `node` heads a chain of at least long_chain binary operators
// nested through their left operands (1 + 2 + 3 + ...). Such a chain gets no
// specialised evaluators, whose calls would nest as deep as the chain: it is
// evaluated generically, with a loop (evaluate_binary_chain).
constexpr int long_chain = 64;
bool heads_long_chain(const syntax_node* node) {
    for (int length = 0; length < long_chain; ++length) {
        if (!node || !is_binary(node->kind)) return false;
        node = node->operand1;
    }
    return true;
}

// The number of the binary form of `node`, or no_binary_form.
size_t binary_form_of(const syntax_node* node) {
    if (!node || !is_binary(node->kind) || !node->operand1 || !node->operand2)
        return no_binary_form;
    if (heads_long_chain(node)) return no_binary_form;
    size_t index = node->kind - NODE_MULTIPLY;
    for (const syntax_node* operand : {node->operand1, node->operand2}) {
        operand_shape shape = SHAPE_EXPRESSION;
        if (operand->kind == NODE_CONSTANT)
            shape = SHAPE_CONSTANT;
        else if (operand->kind == NODE_IDENTIFIER)
            shape = SHAPE_VARIABLE;
        index = index * shape_count + shape;
    }
    return index;
}

int32_t evaluate_constant(const char*, syntax_node* node) { return node->value; }
int32_t evaluate_variable(const char* scope, syntax_node* node) { return variable_of(node, scope)->value; }
int32_t evaluate_generic(const char* scope, syntax_node* node) { return evaluate_as<false>(scope, node); }

// Picks the evaluators of `node` and of the operands it evaluates through them.
evaluator prepare_evaluator(syntax_node* node) {
    evaluator chosen = evaluate_generic;
    const size_t form = binary_form_of(node);
    if (node->kind == NODE_CONSTANT) {
        chosen = evaluate_constant;
    } else if (node->kind == NODE_IDENTIFIER) {
        chosen = evaluate_variable;
    } else if (form != no_binary_form) {
        for (syntax_node* operand : {node->operand1, node->operand2})
            if (operand->kind != NODE_CONSTANT && operand->kind != NODE_IDENTIFIER && !operand->fast_evaluate)
                prepare_evaluator(operand);
        chosen = binary_evaluators[form];
    }
    node->fast_evaluate = chosen;
    return chosen;
}

// Evaluates an expression through its specialised evaluator (picked on first use).
[[gnu::hot]] int32_t fast_value(const char* scope, syntax_node* node) {
    if (!node) return 0;
    evaluator chosen = node->fast_evaluate;
    if (!chosen) chosen = prepare_evaluator(node);
    return chosen(scope, node);
}

// An expression's value in the form `traced` asks for.
template <bool traced>
inline int32_t expression_value(const char* scope, syntax_node* node) {
    if constexpr (traced)
        return evaluate_as<true>(scope, node);
    else
        return fast_value(scope, node);
}

// ---- statements ----

template <bool traced> void execute_list_as(const char* scope, syntax_node* list);

// Executes a statement list in the form the run needs.
inline void execute_list(const char* scope, syntax_node* list) {
    if (state.tracing)
        execute_list_as<true>(scope, list);
    else
        execute_list_as<false>(scope, list);
}

// The command layout of a playback statement kind.
const command_format& format_of(node_kind kind) {
    const command_format* format = node_kind_info(kind).format;
    if (!format) internal_error();
    return *format;
}

// A playback statement: operands left to right, trace, range check, emit.
[[gnu::noinline]] void execute_command(const char* scope, syntax_node* node) {
    const command_format& format = format_of(node->kind);
    int32_t operands[3] = {0, 0, 0};
    syntax_node* const expressions[3] = {node->operand1, node->operand2, node->operand3};
    for (int i = 0; i < format.operand_count; ++i) operands[i] = evaluate(scope, expressions[i]);
    if (state.tracing) trace_command(node->file_name, node->line, node->kind, operands);
    emit_statement_command(format, node->file_name, node->line, operands);
}

// playPCM: a WAV file (with an optional gain) or a single sample value.
[[gnu::noinline]] void execute_playpcm(const char* scope, syntax_node* node) {
    const char* wav_name = string_argument(scope, node->operand1);
    if (wav_name) {
        const int32_t gain = evaluate(scope, node->operand2);
        if (state.tracing) trace_sound(node, wav_name, gain);
        emit_samples(node, wav_name, SAMPLE_PCM, gain);
    } else if (node->operand2) {
        fatal_error(ERR_SYNTAX, node->file_name, node->line);  // a gain for a sound with no file name
    } else {
        execute_command(scope, node);
    }
}

// playADPCM: a WAV file with an optional gain.
[[gnu::noinline]] void execute_playadpcm(const char* scope, syntax_node* node) {
    const char* wav_name = string_argument(scope, node->operand1);
    if (!wav_name) node_error(ERR_FILE_NAME_NOT_STRING, node);
    const int32_t gain = evaluate(scope, node->operand2);
    if (state.tracing) trace_sound(node, wav_name, gain);
    emit_samples(node, wav_name, SAMPLE_ADPCM, gain);
}

// playMIDI: the file name and its track numbers, handed to the MIDI import.
[[gnu::noinline]] void execute_playmidi(const char* scope, syntax_node* node) {
    const char* midi_name = string_argument(scope, node->operand1);
    if (!midi_name) node_error(ERR_FILE_NAME_NOT_STRING, node);
    uint32_t count = 0;
    for (syntax_node* track = node->operand2; track; track = track->next) ++count;
    if (state.tracing) trace_midi_begin(node, midi_name);
    if (count == 0) internal_error();
    std::vector<uint16_t> tracks;
    try {
        tracks.resize(count);
    } catch (const std::bad_alloc&) {
        node_error(ERR_OUT_OF_MEMORY, node);
    }
    int parameter = 2;
    uint32_t i = 0;
    for (syntax_node* track = node->operand2; track; track = track->next, ++parameter, ++i) {
        const int32_t value = evaluate(scope, track);
        if (value < 0 || value > 65535) fatal_error(ERR_PARAMETER_RANGE, node->file_name, node->line, parameter, value);
        tracks[i] = static_cast<uint16_t>(value);
        if (state.tracing) trace_midi_track(value);
    }
    if (state.tracing) trace_midi_end();
    import_midi(node->file_name, node->line, midi_name, count, tracks.data());
}

// print: strings as they are, other items as decimal values, then a line end.
[[gnu::noinline]] void execute_print(const char* scope, syntax_node* node) {
    if (run_options->ignore_print) return;
    for (syntax_node* item = node->operand1; item; item = item->next) {
        const char* text = string_argument(scope, item);
        if (text)
            print_message("%s", text);
        else
            print_message("%ld", static_cast<long>(evaluate(scope, item)));
    }
    print_message("\n");
}

// memsize = / addrwidth = : only the first assignment counts, and only before any data.
[[gnu::noinline]] void execute_memory_assignment(const char* scope, syntax_node* node) {
    if (imagesize != 0) node_error(ERR_MEMORY_ASSIGNED_LATE, node);
    const bool is_memsize = node->kind == NODE_ASSIGN_MEMSIZE;
    bool& assigned = is_memsize ? memsize_assigned : addrwidth_assigned;
    if (!assigned) {
        const uint32_t value = static_cast<uint32_t>(evaluate(scope, node->operand1));
        (is_memsize ? memsize : addrwidth) = value;
    }
    assigned = true;
}

// The symbol an assignment stores into; created (as 0) when the name is new.
[[gnu::noinline]] symbol* assignment_target(const char* scope, syntax_node* node) {
    symbol* entry = resolve(node, scope, false);
    if (!entry)
        entry = create_symbol(node, scope);
    else if (entry->definition)
        node_error(ERR_ASSIGN_TO_SEQUENCE_OR_LIST, node, node->text);
    return entry;
}

// The symbol an assignment stores into, from the node's cache when that holds it.
inline symbol* assigned_symbol(const char* scope, syntax_node* node) {
    symbol* entry = cached_variable(node, scope);
    return entry ? entry : assignment_target(scope, node);
}

// name = expression: the variable is created (as 0) before the right side is evaluated.
template <bool traced>
inline void execute_assign(const char* scope, syntax_node* node) {
    symbol* entry = assigned_symbol(scope, node);
    const int32_t value = expression_value<traced>(scope, node->operand1);
    entry->value = value;
    if (traced) trace_assign(node, value);
}

// Appends one bound argument to the call text.
void append_argument(std::string& text, const symbol* parameter) {
    if (!parameter->definition) {
        text += std::to_string(parameter->value);
    } else if (parameter->definition->kind == NODE_LIST_DEFINITION) {
        text += parameter->definition->text;
    } else {
        text += '"';
        text += parameter->definition->text;
        text += '"';
    }
}

// A sequence call: binds the arguments one at a time, opens a phrase when
// called from the playlist body, and runs the body in the sequence's scope.
[[gnu::noinline]] void call_sequence(const char* scope, syntax_node* call) {
    symbol* entry = resolve(call, global_scope, false);
    if (!entry) node_error(ERR_UNDEFINED_SEQUENCE, call, call->text);
    syntax_node* definition = entry->definition;
    if (!definition || definition->kind != NODE_SEQUENCE_DEFINITION) node_error(ERR_NOT_A_SEQUENCE, call, call->text);
    if (state.call_depth >= max_call_depth || state.block_depth >= max_block_depth_at_call)
        node_error(ERR_CALL_NESTING_TOO_DEEP, call, call->text);

    const char* callee = definition->text;  // the sequence's scope
    const bool top_level = std::strcmp(scope, playlist_scope) == 0;
    const bool want_text = top_level || state.tracing;  // the call text is only shown or stored then
    std::string text;
    if (want_text) {
        text = call->text;
        text += '(';
    }
    syntax_node* parameter = definition->operand1;
    syntax_node* argument = call->operand1;
    for (; parameter && argument; parameter = parameter->next, argument = argument->next) {
        // The argument's list or string is taken before the parameter is
        // cleared: in a recursive call the argument may be that parameter.
        syntax_node* passed = nullptr;
        if (argument->kind == NODE_STRING) {
            passed = argument;
        } else if (argument->kind == NODE_IDENTIFIER) {
            symbol* named = resolve(argument, scope, true);
            if (named) passed = named->definition;
        }
        symbol* bound = resolve(parameter, callee, false);
        if (!bound) bound = create_symbol(parameter, callee);
        bound->definition = passed;
        if (want_text && argument != call->operand1) text += ',';
        if (!bound->definition)
            bound->value = evaluate(scope, argument);
        else if (bound->definition->kind != NODE_LIST_DEFINITION && bound->definition->kind != NODE_STRING)
            internal_error();  // a sequence passed as an argument
        if (want_text) append_argument(text, bound);
    }
    if (want_text) text += ')';
    if (state.tracing) trace_call(call, text.c_str());
    if (top_level) {
        begin_phrase(call->file_name, call->line, text.c_str());
        set_stop_generated(false);
    }
    if (parameter || argument) node_error(ERR_PARAMETER_COUNT, call, call->text);

    ++state.call_depth;
    execute_list(callee, definition->operand2);
    --state.call_depth;
    if (top_level && !stop_was_generated()) node_error(ERR_PHRASE_WITHOUT_STOP, call);
}

// abort: ends the run with status -1; nothing is written.
[[noreturn, gnu::noinline]] void execute_abort(const syntax_node* node) {
    if (state.tracing) trace_abort(node);
    end_run(-1);
}

// Executes one statement (not its `next`).
template <bool traced>
inline void execute_statement(const char* scope, syntax_node* node) {
    switch (node->kind) {
    case NODE_ASSIGN: execute_assign<traced>(scope, node); break;
    case NODE_EXPRESSION_STATEMENT: expression_value<traced>(scope, node->operand1); break;
    case NODE_WHILE:
        for (;;) {
            const int32_t condition = expression_value<traced>(scope, node->operand1);
            if (traced) trace_condition(node, condition);
            if (condition == 0) break;
            execute_list_as<traced>(scope, node->operand2);
        }
        break;
    case NODE_IF: {
        const int32_t condition = expression_value<traced>(scope, node->operand1);
        if (traced) {
            trace_condition(node, condition);
            if (condition == 0) trace_else(node);
        }
        execute_list_as<traced>(scope, condition != 0 ? node->operand2 : node->operand3);
        break;
    }
    case NODE_RESET:
    case NODE_STOP:
    case NODE_SETDURATION:
    case NODE_PLAYTONE:
    case NODE_MUTE:
    case NODE_UNMUTE:
    case NODE_SETVOLUME:
    case NODE_SETOUTPUTS:
    case NODE_SETCLOCK:
    case NODE_INLINE: execute_command(scope, node); break;
    case NODE_PLAYPCM: execute_playpcm(scope, node); break;
    case NODE_PLAYADPCM: execute_playadpcm(scope, node); break;
    case NODE_PLAYMIDI: execute_playmidi(scope, node); break;
    case NODE_PRINT: execute_print(scope, node); break;
    case NODE_ASSIGN_MEMSIZE:
    case NODE_ASSIGN_ADDRWIDTH: execute_memory_assignment(scope, node); break;
    case NODE_SEQUENCE_CALL: call_sequence(scope, node); break;
    case NODE_ABORT: execute_abort(node);
    default: internal_error();
    }
}

// ---- prepared statements (untraced runs) ----
// A statement list gets, the first time it runs without tracing, an executor
// on every statement (and evaluators on their expressions), nested lists
// included; loops then run without dispatching on node kinds.

using statement_executor = void (*)(const char* scope, syntax_node* node);

void prepare_statements(syntax_node* list);

// Runs the statements of a prepared list (the caller keeps the block depth).
inline void run_prepared(const char* scope, syntax_node* list) {
    for (syntax_node* node = list; node; node = node->next) node->fast_execute(scope, node);
}

// name = expression, with a prepared right side.
void run_assign(const char* scope, syntax_node* node) {
    symbol* entry = assigned_symbol(scope, node);
    syntax_node* value = node->operand1;
    entry->value = value->fast_evaluate(scope, value);
}

template <node_kind kind, operand_shape left_shape, operand_shape right_shape>
void binary_form<kind, left_shape, right_shape>::assign(const char* scope, syntax_node* node) {
    symbol* entry = assigned_symbol(scope, node);
    entry->value = binary_value<kind, left_shape, right_shape>(scope, node->operand1);
}

// while: the body counts one block deeper, as execute_list would make it;
// conditions make no calls, so taking the depth once for the whole loop is the same.
void run_while(const char* scope, syntax_node* node) {
    syntax_node* condition = node->operand1;
    const evaluator test = condition->fast_evaluate;
    syntax_node* body = node->operand2;
    ++state.block_depth;
    while (test(scope, condition) != 0) run_prepared(scope, body);
    --state.block_depth;
}

template <node_kind kind, operand_shape left_shape, operand_shape right_shape>
void binary_form<kind, left_shape, right_shape>::loop(const char* scope, syntax_node* node) {
    syntax_node* condition = node->operand1;
    syntax_node* body = node->operand2;
    ++state.block_depth;
    while (binary_value<kind, left_shape, right_shape>(scope, condition) != 0) run_prepared(scope, body);
    --state.block_depth;
}

template <size_t... index>
constexpr std::array<statement_executor, sizeof...(index)> make_binary_assignments(std::index_sequence<index...>) {
    return {&numbered_binary_form<index>::assign...};
}
constexpr auto binary_assignments = make_binary_assignments(std::make_index_sequence<binary_form_count>{});

// Loops get an inlined condition for the comparisons, the usual loop tests.
template <size_t index>
constexpr statement_executor binary_loop() {
    constexpr size_t kind = NODE_MULTIPLY + index / (shape_count * shape_count);
    if constexpr (kind >= NODE_LESS_THAN && kind <= NODE_NOT_EQUAL)
        return &numbered_binary_form<index>::loop;
    else
        return &run_while;
}

template <size_t... index>
constexpr std::array<statement_executor, sizeof...(index)> make_binary_loops(std::index_sequence<index...>) {
    return {binary_loop<index>()...};
}
constexpr auto binary_loops = make_binary_loops(std::make_index_sequence<binary_form_count>{});

void run_if(const char* scope, syntax_node* node) {
    syntax_node* condition = node->operand1;
    syntax_node* branch = condition->fast_evaluate(scope, condition) != 0 ? node->operand2 : node->operand3;
    ++state.block_depth;
    run_prepared(scope, branch);
    --state.block_depth;
}

void run_expression_statement(const char* scope, syntax_node* node) {
    syntax_node* expression = node->operand1;
    expression->fast_evaluate(scope, expression);
}

// Every other statement goes through the general dispatch.
void run_other(const char* scope, syntax_node* node) { execute_statement<false>(scope, node); }

// Gives an expression (if any) its evaluator; true when there is one.
bool prepare_expression(syntax_node* node) {
    if (!node) return false;
    if (!node->fast_evaluate) prepare_evaluator(node);
    return true;
}

void prepare_statements(syntax_node* list) {
    for (syntax_node* node = list; node; node = node->next) {
        statement_executor chosen = run_other;
        switch (node->kind) {
        case NODE_ASSIGN:
            if (prepare_expression(node->operand1)) {
                const size_t form = binary_form_of(node->operand1);
                chosen = form != no_binary_form ? binary_assignments[form] : run_assign;
            }
            break;
        case NODE_EXPRESSION_STATEMENT:
            if (prepare_expression(node->operand1)) chosen = run_expression_statement;
            break;
        case NODE_WHILE:
            if (prepare_expression(node->operand1)) {
                prepare_statements(node->operand2);
                const size_t form = binary_form_of(node->operand1);
                chosen = form != no_binary_form ? binary_loops[form] : run_while;
            }
            break;
        case NODE_IF:
            if (prepare_expression(node->operand1)) {
                prepare_statements(node->operand2);
                prepare_statements(node->operand3);
                chosen = run_if;
            }
            break;
        default: break;
        }
        node->fast_execute = chosen;
    }
}

// Executes a statement list, following `next`.
template <bool traced>
void execute_list_as(const char* scope, syntax_node* list) {
    if constexpr (traced) {
        ++state.block_depth;
        for (syntax_node* node = list; node; node = node->next) execute_statement<true>(scope, node);
        --state.block_depth;
    } else {
        if (list && !list->fast_execute) prepare_statements(list);
        ++state.block_depth;
        run_prepared(scope, list);
        --state.block_depth;
    }
}

}  // namespace

void generate_output(syntax_node* list) {
    for (syntax_node* node = list; node; node = node->next) {
        if (node->kind != NODE_PROJECT_DEFINITION) continue;
        if (state.playlist_handled) node_error(ERR_MULTIPLE_PLAYLISTS, node);
        state.playlist_handled = true;
        state.call_depth = 0;
        state.block_depth = 0;
        set_stop_generated(false);
        reset_image();
        info_message("Generating %s file \"%s\"", run_options->output_kind == OUTPUT_IMAGE ? "image" : "HEX",
                     run_options->output_file ? run_options->output_file : "");
        execute_node(playlist_scope, node->operand1);
        if (imagesize != 0) {
            relocate_phrases();
            if (run_options->output_kind == OUTPUT_IMAGE)
                write_image_file(node);
            else
                write_hex_file(node);
        } else {
            report_warning(WARN_PLAYLIST_EMPTY, node->file_name, node->line);
        }
    }
}

int32_t execute_node(const char* scope, syntax_node* node) {
    if (!node) return 0;
    state.tracing = run_options && run_options->trace;
    if (!scope) scope = global_scope;
    if (node_kind_info(node->kind).is_statement) {
        execute_list(scope, node);
        return 0;
    }
    return evaluate(scope, node);
}

void codegen_reset() { state = generator_state{}; }
