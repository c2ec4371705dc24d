// Text output collected in a buffer and written in large blocks.
#pragma once
#include <cstdio>
#include <string>

struct text_sink {
    FILE* file = nullptr;  // null: the text stays in `buffer`
    std::string buffer;
    bool failed = false;   // a block write failed
};

// Appends text; writes the buffer out once it holds a large block.
void sink_put(text_sink& sink, const std::string& text);
void sink_put(text_sink& sink, const char* text);
// Appends printf-formatted text.
[[gnu::format(printf, 2, 3)]] void sink_printf(text_sink& sink, const char* format, ...);
// Writes what is buffered; false when any write failed.
bool sink_flush(text_sink& sink);
