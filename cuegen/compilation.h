// One compilation: the records of the modules that keep state while a script
// is compiled. A value-initialised record is the start of a compile; the
// driver makes a fresh one for each compile and hands it, or the record of
// one module, by reference to every phase, so that a second compile in one
// process starts as clean as the first.
#pragma once

#include "codegen.h"
#include "memory_image.h"
#include "parser.h"
#include "preprocessor.h"
#include "run_files.h"
#include "scanner.h"
#include "search_path.h"
#include "symbols.h"
#include "syntax_tree.h"

struct compilation {
    run_files files;                  // what the run reads and will write
    scanner_state scanner;            // flex's scanner, input sources, position, line record, token texts
    parser_state parser;              // the parse-stack blocks in use
    search_path_state search_path;    // the directories of the scripts opened
    preprocessor_state preprocessor;  // conditional groups, the #define being read
    tree_arena tree;                  // nodes and texts
    symbol_table symbols;             // names in their scopes
    memory_image image;               // bytes, phrases, configuration, stop flag
    generator_state generator;        // depths, flags and the chain stack of the generator
};
