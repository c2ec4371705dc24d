// The generator's trace lines (-t): one function per kind of line, called
// only while tracing. Shared by the generator and the MIDI import. A node's
// file name is looked up in `tree`.
#pragma once
#include <cstdint>

#include "syntax_tree.h"

// A variable read: "name -> value".
void trace_read(const tree_arena& tree, const syntax_node* node, int32_t value);
// ++x, --x, x++, x--: the expression's value and the stored one.
void trace_update(const tree_arena& tree, const syntax_node* node, int32_t shown, int32_t stored);
void trace_unary(const tree_arena& tree, const syntax_node* node, int32_t value, int32_t result);
void trace_binary(const tree_arena& tree, const syntax_node* node, int32_t left, int32_t right, int32_t result);
void trace_list_element(const tree_arena& tree, const syntax_node* node, int32_t index, int32_t value);
void trace_list_length(const tree_arena& tree, const syntax_node* node, int32_t count);
void trace_assign(const tree_arena& tree, const syntax_node* node, int32_t value);
void trace_condition(const tree_arena& tree, const syntax_node* node, int32_t value);  // while(v) or if(v)
void trace_else(const tree_arena& tree, const syntax_node* node);
void trace_abort(const tree_arena& tree, const syntax_node* node);
void trace_call(const tree_arena& tree, const syntax_node* node, const char* call_text);
// A playback command with its operand values, as the kind's row names it.
void trace_command(const char* file_name, long line, node_kind kind, const int32_t* operands);
// playPCM or playADPCM of a WAV file with its gain.
void trace_sound(const tree_arena& tree, const syntax_node* node, const char* file_name, int32_t gain);
// playMIDI: the file name, each track as it is evaluated, the end.
void trace_midi_begin(const tree_arena& tree, const syntax_node* node, const char* file_name);
void trace_midi_track(int32_t track);
void trace_midi_end();
