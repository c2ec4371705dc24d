// One compilation: the records of the modules that keep state while a script
// is compiled. A value-initialised record is the start of a compile; the
// driver makes a fresh one for each compile (begin_compilation), so that a
// second compile in one process starts as clean as the first.
#pragma once

#include "codegen.h"
#include "memory_image.h"
#include "preprocessor.h"
#include "run_files.h"
#include "search_path.h"
#include "symbols.h"
#include "syntax_tree.h"

struct compilation {
    run_files files;                  // what the run reads and will write
    search_path_state search_path;    // the directories of the scripts opened
    preprocessor_state preprocessor;  // conditional groups, the #define being read
    tree_arena tree;                  // nodes and texts
    symbol_table symbols;             // names in their scopes
    memory_image image;               // bytes, phrases, configuration, stop flag
    generator_state generator;        // depths, flags and the chain stack of the generator
};

// The compilation being run.
extern compilation current_compilation;

// The image of the compilation being run.
inline constexpr memory_image& image_state = current_compilation.image;

// Ends the compilation being run (its records free what they hold) and
// starts a fresh one in its place.
void begin_compilation();
