// The generator: runs the script at compile time and emits chip commands.
#pragma once
#include <cstdint>
#include <vector>

struct compilation;
struct syntax_node;

// The generator's state for one compile (a record of the compilation).
struct generator_state {
    bool tracing = false;               // -t: trace lines of the commands and calls
    bool ignore_print = false;          // -p: print statements write nothing
    bool show_midi_details = false;     // -m: playMIDI lists the file's header and tracks
    bool playlist_handled = false;      // error 43 for a second playlist
    bool global_hits_shadowed = false;  // a variable or parameter has the name of a global
    uint32_t call_depth = 0;
    uint32_t block_depth = 0;
    // The operator nodes of the chains being evaluated, outermost first; each
    // evaluate_binary_chain call owns the entries above the size it found.
    std::vector<syntax_node*> binary_chain;
};

// What the generator takes from the run's options.
struct generator_settings {
    bool trace = false;
    bool ignore_print = false;
    bool show_midi_details = false;
    bool hex_output = false;             // Intel HEX in place of an svi image
    const char* output_file = nullptr;   // where each playlist is written
};

// Generates every playlist of the script in `unit` (its symbols, image and
// generator state) and writes the output file.
void generate_output(compilation& unit, syntax_node* list, const generator_settings& settings);
// Executes a statement list, or evaluates one expression, in `scope` of `unit`.
int32_t execute_node(compilation& unit, const char* scope, syntax_node* node);

