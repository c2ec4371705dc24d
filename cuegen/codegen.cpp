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
#include "codegen_internal.h"
#include "codegen_trace.h"
#include "diagnostics.h"
#include "sample_import.h"
#include "image_writers.h"
#include "memory_image.h"
#include "midi_import.h"
#include "node_kinds.h"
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

// ---- errors (kept out of line so the recursive frames stay small) ----

[[noreturn, gnu::cold, gnu::noinline]] void list_index_error(compilation& c, const syntax_node* node, int32_t index) {
    fatal_error(ERR_LIST_INDEX_RANGE, node_file_name(c.tree, node), node->line, node->text, static_cast<long>(index));
}

// ---- name resolution ----

// Looks the node's name up in `scope` (then in the global scope when allowed) and caches the hit.
[[gnu::noinline]] symbol* lookup_name(compilation& c, syntax_node* node, const char* scope, bool global_fallback) {
    symbol* entry = lookup_symbol(c.symbols, scope, node->text);
    bool from_global = false;
    if (!entry && global_fallback && scope[0] != '\0') {
        entry = lookup_symbol(c.symbols, global_scope, node->text);
        from_global = true;
    }
    if (entry) {
        node->cache.entry = entry;
        node->cache.from_global = from_global;
    }
    return entry;
}

// The symbol a name stands for in `scope`, or none.
inline symbol* resolve(compilation& c, syntax_node* node, const char* scope, bool global_fallback) {
    symbol* entry = cached_symbol(c, node, scope, global_fallback);
    return entry ? entry : lookup_name(c, node, scope, global_fallback);
}

// Creates a variable or parameter in `scope` and caches it on the node.
symbol* create_symbol(compilation& c, syntax_node* node, const char* scope) {
    symbol* entry = insert_symbol(c.symbols, c.tree, scope, node->text);
    if (!c.generator.global_hits_shadowed &&
        (scope[0] == '\0' || lookup_symbol(c.symbols, global_scope, node->text)))
        c.generator.global_hits_shadowed = true;
    node->cache.entry = entry;
    node->cache.from_global = false;
    return entry;
}

// The list definition a name stands for: error 3 when missing, 39 when not a list.
syntax_node* list_definition(compilation& c, syntax_node* node, const char* scope) {
    symbol* entry = resolve(c, node, scope, true);
    if (!entry) node_error(c, ERR_UNDEFINED_SYMBOL, node, node->text);
    if (!entry->definition || entry->definition->kind != NODE_LIST_DEFINITION)
        node_error(c, ERR_NOT_A_LIST, node, node->text);
    return entry->definition;
}

// ---- expressions ----
// The evaluator comes in two forms chosen once per run: with trace lines
// (`traced`) and without. Without tracing, each expression node gets a small
// evaluator specialised for its kind and operand shapes the first time it is
// evaluated (see fast_value); the traced form walks the tree generically.

template <bool traced> int32_t evaluate_as(compilation& c, const char* scope, syntax_node* node);

// Evaluates one expression in the form the run needs.
inline int32_t evaluate(compilation& c, const char* scope, syntax_node* node) {
    return c.generator.tracing ? evaluate_as<true>(c, scope, node) : fast_value(c, scope, node);
}

// A variable's value.
template <bool traced>
inline int32_t variable_value(compilation& c, const char* scope, syntax_node* node) {
    const int32_t value = variable_of(c, node, scope)->value;
    if (traced) trace_read(c.tree, node, value);
    return value;
}

// An operand: constants and variables are read in place, anything else is
// evaluated by a nested call.
template <bool traced>
inline int32_t operand_value(compilation& c, const char* scope, syntax_node* node) {
    if (node) {
        if (node->kind == NODE_CONSTANT) return node->value;
        if (node->kind == NODE_IDENTIFIER) return variable_value<traced>(c, scope, node);
    }
    return evaluate_as<traced>(c, scope, node);
}

// ++x, --x, x++, x--: stores the new value and returns the expression's value.
template <bool traced>
int32_t update_variable(compilation& c, const char* scope, syntax_node* node) {
    symbol* entry = variable_of(c, node, scope);
    const int32_t old = entry->value;
    const bool increment = node->kind == NODE_POST_INCREMENT || node->kind == NODE_PRE_INCREMENT;
    const int32_t updated = static_cast<int32_t>(static_cast<uint32_t>(old) + (increment ? 1u : 0xFFFFFFFFu));
    entry->value = updated;
    const bool post = node->kind == NODE_POST_INCREMENT || node->kind == NODE_POST_DECREMENT;
    if (traced) trace_update(c.tree, node, post ? old : updated, updated);
    return post ? old : updated;
}

// name[index]: the element, evaluated in the global scope.
[[gnu::noinline]] int32_t list_element(compilation& c, const char* scope, syntax_node* node) {
    const list_elements elements = list_elements_of(c.tree, list_definition(c, node, scope));
    const int32_t index = evaluate(c, scope, node->operand1);
    if (index < 0 || static_cast<uint64_t>(index) >= elements.count) list_index_error(c, node, index);
    const int32_t value = evaluate(c, global_scope, elements.items[index]);
    if (c.generator.tracing) trace_list_element(c.tree, node, index, value);
    return value;
}

// length(name): the number of elements of the list.
[[gnu::noinline]] int32_t list_length(compilation& c, const char* scope, syntax_node* node) {
    const int32_t count = static_cast<int32_t>(list_elements_of(c.tree, list_definition(c, node, scope)).count);
    if (c.generator.tracing) trace_list_length(c.tree, node, count);
    return count;
}

// A binary operator, with the operators nested in its left operand: 1 + 2 +
// 3 + ... nests to the left as deep as the chain is long, without any limit
// from the parse stack. The chain is walked with a loop, in the order of a
// recursive walk (left operand, right operand, operator), so that the stack
// only grows with the nesting of right operands and parentheses.
template <bool traced>
[[gnu::noinline]] int32_t evaluate_binary_chain(compilation& c, const char* scope, syntax_node* node) {
    const size_t base = c.generator.binary_chain.size();
    syntax_node* leftmost = node;
    for (; leftmost && is_binary(leftmost->kind); leftmost = leftmost->operand1) c.generator.binary_chain.push_back(leftmost);
    int32_t left = operand_value<traced>(c, scope, leftmost);
    for (size_t i = c.generator.binary_chain.size(); i > base; --i) {
        syntax_node* link = c.generator.binary_chain[i - 1];
        const int32_t right = operand_value<traced>(c, scope, link->operand2);
        const int32_t result = operator_result(c, link, link->kind, left, right);
        if (traced) trace_binary(c.tree, link, left, right, result);
        left = result;
    }
    c.generator.binary_chain.resize(base);
    return left;
}

// Evaluates one expression node (its `next` is not followed).
template <bool traced>
[[gnu::hot]] int32_t evaluate_as(compilation& c, const char* scope, syntax_node* node) {
    if (!node) return 0;
    switch (node->kind) {
    case NODE_CONSTANT: return node->value;
    case NODE_IDENTIFIER: return variable_value<traced>(c, scope, node);
    case NODE_POST_INCREMENT:
    case NODE_POST_DECREMENT:
    case NODE_PRE_INCREMENT:
    case NODE_PRE_DECREMENT: return update_variable<traced>(c, scope, node);
    case NODE_UNARY_PLUS:
    case NODE_UNARY_MINUS:
    case NODE_UNARY_NOT:
    case NODE_UNARY_COMPLEMENT: {
        const int32_t value = operand_value<traced>(c, scope, node->operand1);
        const uint32_t bits = static_cast<uint32_t>(value);
        int32_t result = value;
        if (node->kind == NODE_UNARY_MINUS) result = static_cast<int32_t>(0u - bits);
        else if (node->kind == NODE_UNARY_NOT) result = value == 0;
        else if (node->kind == NODE_UNARY_COMPLEMENT) result = static_cast<int32_t>(~bits);
        if (traced) trace_unary(c.tree, node, value, result);
        return result;
    }
    case NODE_LIST_REFERENCE: return list_element(c, scope, node);
    case NODE_LENGTH: return list_length(c, scope, node);
    case NODE_IMAGESIZE: return static_cast<int32_t>(c.image.imagesize);
    case NODE_MEMSIZE: return static_cast<int32_t>(c.image.memsize);
    case NODE_ADDRWIDTH: return static_cast<int32_t>(c.image.addrwidth);
    default:
        if (is_binary(node->kind)) return evaluate_binary_chain<traced>(c, scope, node);
        internal_error();
    }
}

// An expression's value in the form `traced` asks for.
template <bool traced>
inline int32_t expression_value(compilation& c, const char* scope, syntax_node* node) {
    if constexpr (traced)
        return evaluate_as<true>(c, scope, node);
    else
        return fast_value(c, scope, node);
}

// ---- statements ----

template <bool traced> void execute_list_as(compilation& c, const char* scope, syntax_node* list);

// Executes a statement list in the form the run needs.
inline void execute_list(compilation& c, const char* scope, syntax_node* list) {
    if (c.generator.tracing)
        execute_list_as<true>(c, scope, list);
    else
        execute_list_as<false>(c, scope, list);
}

// The command layout of a playback statement kind.
const command_format& format_of(node_kind kind) {
    const command_format* format = node_kind_info(kind).format;
    if (!format) internal_error();
    return *format;
}

// A playback statement: operands left to right, trace, range check, emit.
[[gnu::noinline]] void execute_command(compilation& c, const char* scope, syntax_node* node) {
    const command_format& format = format_of(node->kind);
    int32_t operands[3] = {0, 0, 0};
    syntax_node* const expressions[3] = {node->operand1, node->operand2, node->operand3};
    for (int i = 0; i < format.operand_count; ++i) operands[i] = evaluate(c, scope, expressions[i]);
    if (c.generator.tracing) trace_command(node_file_name(c.tree, node), node->line, node->kind, operands);
    emit_statement_command(c.image, format, node_file_name(c.tree, node), node->line, operands);
}

// playPCM: a WAV file (with an optional gain) or a single sample value.
[[gnu::noinline]] void execute_playpcm(compilation& c, const char* scope, syntax_node* node) {
    const char* wav_name = string_argument(c.symbols, scope, node->operand1);
    if (wav_name) {
        const int32_t gain = evaluate(c, scope, node->operand2);
        if (c.generator.tracing) trace_sound(c.tree, node, wav_name, gain);
        emit_samples(c, node_file_name(c.tree, node), node->line, wav_name, SAMPLE_PCM, gain);
    } else if (node->operand2) {
        fatal_error(ERR_SYNTAX, node_file_name(c.tree, node), node->line);  // a gain for a sound with no file name
    } else {
        execute_command(c, scope, node);
    }
}

// playADPCM: a WAV file with an optional gain.
[[gnu::noinline]] void execute_playadpcm(compilation& c, const char* scope, syntax_node* node) {
    const char* wav_name = string_argument(c.symbols, scope, node->operand1);
    if (!wav_name) node_error(c, ERR_FILE_NAME_NOT_STRING, node);
    const int32_t gain = evaluate(c, scope, node->operand2);
    if (c.generator.tracing) trace_sound(c.tree, node, wav_name, gain);
    emit_samples(c, node_file_name(c.tree, node), node->line, wav_name, SAMPLE_ADPCM, gain);
}

// playMIDI: the file name and its track numbers, handed to the MIDI import.
[[gnu::noinline]] void execute_playmidi(compilation& c, const char* scope, syntax_node* node) {
    const char* midi_name = string_argument(c.symbols, scope, node->operand1);
    if (!midi_name) node_error(c, ERR_FILE_NAME_NOT_STRING, node);
    uint32_t count = 0;
    for (syntax_node* track = node->operand2; track; track = track->next) ++count;
    if (c.generator.tracing) trace_midi_begin(c.tree, node, midi_name);
    if (count == 0) internal_error();
    std::vector<uint16_t> tracks;
    try {
        tracks.resize(count);
    } catch (const std::bad_alloc&) {
        node_error(c, ERR_OUT_OF_MEMORY, node);
    }
    int parameter = 2;
    uint32_t i = 0;
    for (syntax_node* track = node->operand2; track; track = track->next, ++parameter, ++i) {
        const int32_t value = evaluate(c, scope, track);
        if (value < 0 || value > 65535) fatal_error(ERR_PARAMETER_RANGE, node_file_name(c.tree, node), node->line, parameter, value);
        tracks[i] = static_cast<uint16_t>(value);
        if (c.generator.tracing) trace_midi_track(value);
    }
    if (c.generator.tracing) trace_midi_end();
    import_midi(c, node_file_name(c.tree, node), node->line, midi_name, count, tracks.data(),
                midi_import_listing{c.generator.tracing, c.generator.show_midi_details});
}

// print: strings as they are, other items as decimal values, then a line end.
[[gnu::noinline]] void execute_print(compilation& c, const char* scope, syntax_node* node) {
    if (c.generator.ignore_print) return;
    for (syntax_node* item = node->operand1; item; item = item->next) {
        const char* text = string_argument(c.symbols, scope, item);
        if (text)
            print_message("%s", text);
        else
            print_message("%ld", static_cast<long>(evaluate(c, scope, item)));
    }
    print_message("\n");
}

// memsize = / addrwidth = : only the first assignment counts, and only before any data.
[[gnu::noinline]] void execute_memory_assignment(compilation& c, const char* scope, syntax_node* node) {
    if (c.image.imagesize != 0) node_error(c, ERR_MEMORY_ASSIGNED_LATE, node);
    const bool is_memsize = node->kind == NODE_ASSIGN_MEMSIZE;
    bool& assigned = is_memsize ? c.image.memsize_assigned : c.image.addrwidth_assigned;
    if (!assigned) {
        const uint32_t value = static_cast<uint32_t>(evaluate(c, scope, node->operand1));
        (is_memsize ? c.image.memsize : c.image.addrwidth) = value;
    }
    assigned = true;
}

// name = expression: the variable is created (as 0) before the right side is evaluated.
template <bool traced>
inline void execute_assign(compilation& c, const char* scope, syntax_node* node) {
    symbol* entry = assigned_symbol(c, scope, node);
    const int32_t value = expression_value<traced>(c, scope, node->operand1);
    entry->value = value;
    if (traced) trace_assign(c.tree, node, value);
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
[[gnu::noinline]] void call_sequence(compilation& c, const char* scope, syntax_node* call) {
    symbol* entry = resolve(c, call, global_scope, false);
    if (!entry) node_error(c, ERR_UNDEFINED_SEQUENCE, call, call->text);
    syntax_node* definition = entry->definition;
    if (!definition || definition->kind != NODE_SEQUENCE_DEFINITION) node_error(c, ERR_NOT_A_SEQUENCE, call, call->text);
    if (c.generator.call_depth >= max_call_depth || c.generator.block_depth >= max_block_depth_at_call)
        node_error(c, ERR_CALL_NESTING_TOO_DEEP, call, call->text);

    const char* callee = definition->text;  // the sequence's scope
    const bool top_level = std::strcmp(scope, playlist_scope) == 0;
    const bool want_text = top_level || c.generator.tracing;  // the call text is only shown or stored then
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
            symbol* named = resolve(c, argument, scope, true);
            if (named) passed = named->definition;
        }
        symbol* bound = resolve(c, parameter, callee, false);
        if (!bound) bound = create_symbol(c, parameter, callee);
        bound->definition = passed;
        if (want_text && argument != call->operand1) text += ',';
        if (!bound->definition)
            bound->value = evaluate(c, scope, argument);
        else if (bound->definition->kind != NODE_LIST_DEFINITION && bound->definition->kind != NODE_STRING)
            internal_error();  // a sequence passed as an argument
        if (want_text) append_argument(text, bound);
    }
    if (want_text) text += ')';
    if (c.generator.tracing) trace_call(c.tree, call, text.c_str());
    if (top_level) {
        begin_phrase(c.image, node_file_name(c.tree, call), call->line, text.c_str());
        set_stop_generated(c.image, false);
    }
    if (parameter || argument) node_error(c, ERR_PARAMETER_COUNT, call, call->text);

    ++c.generator.call_depth;
    execute_list(c, callee, definition->operand2);
    --c.generator.call_depth;
    if (top_level && !stop_was_generated(c.image)) node_error(c, ERR_PHRASE_WITHOUT_STOP, call);
}

// abort: ends the run with status -1; nothing is written.
[[noreturn, gnu::noinline]] void execute_abort(compilation& c, const syntax_node* node) {
    if (c.generator.tracing) trace_abort(c.tree, node);
    end_run(-1);
}

// Executes one statement (not its `next`).
template <bool traced>
inline void execute_statement(compilation& c, const char* scope, syntax_node* node) {
    switch (node->kind) {
    case NODE_ASSIGN: execute_assign<traced>(c, scope, node); break;
    case NODE_EXPRESSION_STATEMENT: expression_value<traced>(c, scope, node->operand1); break;
    case NODE_WHILE:
        run_loop(
            [&] {
                const int32_t condition = expression_value<traced>(c, scope, node->operand1);
                if (traced) trace_condition(c.tree, node, condition);
                return condition;
            },
            [&] { execute_list_as<traced>(c, scope, node->operand2); });
        break;
    case NODE_IF: {
        const int32_t condition = expression_value<traced>(c, scope, node->operand1);
        if (traced) {
            trace_condition(c.tree, node, condition);
            if (condition == 0) trace_else(c.tree, node);
        }
        execute_list_as<traced>(c, scope, condition != 0 ? node->operand2 : node->operand3);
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
    case NODE_INLINE: execute_command(c, scope, node); break;
    case NODE_PLAYPCM: execute_playpcm(c, scope, node); break;
    case NODE_PLAYADPCM: execute_playadpcm(c, scope, node); break;
    case NODE_PLAYMIDI: execute_playmidi(c, scope, node); break;
    case NODE_PRINT: execute_print(c, scope, node); break;
    case NODE_ASSIGN_MEMSIZE:
    case NODE_ASSIGN_ADDRWIDTH: execute_memory_assignment(c, scope, node); break;
    case NODE_SEQUENCE_CALL: call_sequence(c, scope, node); break;
    case NODE_ABORT: execute_abort(c, node);
    default: internal_error();
    }
}

// Executes a statement list, following `next`.
template <bool traced>
void execute_list_as(compilation& c, const char* scope, syntax_node* list) {
    if constexpr (traced) {
        ++c.generator.block_depth;
        for (syntax_node* node = list; node; node = node->next) execute_statement<true>(c, scope, node);
        --c.generator.block_depth;
    } else {
        if (list && !list->cache.form) prepare_statements(list);
        ++c.generator.block_depth;
        run_prepared(c, scope, list);
        --c.generator.block_depth;
    }
}

}  // namespace

void generate_output(compilation& c, syntax_node* list, const generator_settings& settings) {
    c.generator.tracing = settings.trace;
    c.generator.ignore_print = settings.ignore_print;
    c.generator.show_midi_details = settings.show_midi_details;
    for (syntax_node* node = list; node; node = node->next) {
        if (node->kind != NODE_PROJECT_DEFINITION) continue;
        if (c.generator.playlist_handled) node_error(c, ERR_MULTIPLE_PLAYLISTS, node);
        c.generator.playlist_handled = true;
        c.generator.call_depth = 0;
        c.generator.block_depth = 0;
        set_stop_generated(c.image, false);
        reset_image(c.image);
        info_message("Generating %s file \"%s\"", settings.hex_output ? "HEX" : "image",
                     settings.output_file ? settings.output_file : "");
        execute_node(c, playlist_scope, node->operand1);
        if (c.image.imagesize != 0) {
            relocate_phrases(c.image);
            if (settings.hex_output)
                write_hex_file(c.image, node_file_name(c.tree, node), node->line, settings.output_file);
            else
                write_image_file(c.image, node_file_name(c.tree, node), node->line, settings.output_file);
        } else {
            report_warning(WARN_PLAYLIST_EMPTY, node_file_name(c.tree, node), node->line);
        }
    }
}

int32_t execute_node(compilation& c, const char* scope, syntax_node* node) {
    if (!node) return 0;
    if (!scope) scope = global_scope;
    if (node_kind_info(node->kind).is_statement) {
        execute_list(c, scope, node);
        return 0;
    }
    return evaluate(c, scope, node);
}


// ---- shared with the specialised forms (codegen_internal.h) ----


void node_error(compilation& c, int code, const syntax_node* node) {
    fatal_error(code, node_file_name(c.tree, node), node->line);
}

void node_error(compilation& c, int code, const syntax_node* node, const char* text) {
    fatal_error(code, node_file_name(c.tree, node), node->line, text);
}

// The variable a name stands for: error 3 when missing, 38 when not a variable.
symbol* variable_symbol(compilation& c, syntax_node* node, const char* scope) {
    symbol* entry = resolve(c, node, scope, false);
    if (!entry) node_error(c, ERR_UNDEFINED_SYMBOL, node, node->text);
    if (entry->definition) node_error(c, ERR_NOT_A_VARIABLE, node, node->text);
    return entry;
}

// The symbol an assignment stores into; created (as 0) when the name is new.
symbol* assignment_target(compilation& c, const char* scope, syntax_node* node) {
    symbol* entry = resolve(c, node, scope, false);
    if (!entry)
        entry = create_symbol(c, node, scope);
    else if (entry->definition)
        node_error(c, ERR_ASSIGN_TO_SEQUENCE_OR_LIST, node, node->text);
    return entry;
}

int32_t evaluate_generic(compilation& c, const char* scope, syntax_node* node) {
    return evaluate_as<false>(c, scope, node);
}

void execute_statement_generic(compilation& c, const char* scope, syntax_node* node) {
    execute_statement<false>(c, scope, node);
}
