// Text output collected in a buffer and written in large blocks.
#include "text_sink.h"

#include <cstdarg>

namespace {

constexpr size_t block_size = size_t{1} << 20;

// Without a file nothing is flushed and the buffer grows to hold the whole text. The flush result
// is not needed here, because a failure stays recorded in the sink.
void flush_if_full(text_sink& sink) {
    if (sink.file && sink.buffer.size() >= block_size) sink_flush(sink);
}

}  // namespace

void sink_put(text_sink& sink, const std::string& text) {
    sink.buffer += text;
    flush_if_full(sink);
}

void sink_put(text_sink& sink, const char* text) {
    sink.buffer += text;
    flush_if_full(sink);
}

void sink_printf(text_sink& sink, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    if (static_cast<size_t>(length) < sizeof text) {
        sink.buffer.append(text, static_cast<size_t>(length));
    } else {
        // The first vsnprintf has used up the argument list, so it is started again. The extra
        // character holds the terminator and is then removed.
        std::string long_text(static_cast<size_t>(length) + 1, '\0');
        va_start(args, format);
        std::vsnprintf(long_text.data(), long_text.size(), format, args);
        va_end(args);
        long_text.pop_back();
        sink.buffer += long_text;
    }
    flush_if_full(sink);
}

bool sink_flush(text_sink& sink) {
    if (sink.file && !sink.buffer.empty()) {
        // A failure is never reset, and the buffer is emptied even then, so it cannot keep
        // growing. Callers must flush once at the end, or a last part smaller than a block stays
        // unwritten.
        if (std::fwrite(sink.buffer.data(), 1, sink.buffer.size(), sink.file) != sink.buffer.size()) sink.failed = true;
        sink.buffer.clear();
    }
    return !sink.failed;
}
