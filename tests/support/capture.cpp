/*
 * Collects what a test's compile run reports in the shared record `captured`. start_captured_run
 * clears that record and installs the printers and sinks, the code under test then fills it
 * through them, and run_status turns a thrown run_exit into a plain number. Options and captured
 * text are both global, so each new start discards those of the run before.
 */
#include "capture.h"

#include <string>

#include "memory_image.h"

captured_output captured;

namespace {

compile_options test_options;

}  // namespace

compile_options& start_captured_run() {
    reset_compiler_state();
    captured = captured_output{};
    test_options = compile_options{};
    test_options.output_kind = OUTPUT_IMAGE;
    test_options.diagnostics.error_printer = [](const char* f, long l, const char* t) {
        captured.errors += positioned_line("ERROR", f, l, t);
    };
    test_options.diagnostics.warning_printer = [](const char* f, long l, const char* t) {
        captured.warnings += positioned_line("WARNING", f, l, t);
    };
    test_options.diagnostics.context_sink = [](const char* t) { captured.context += t; };
    test_options.diagnostics.print_sink = [](const char* t) { captured.print += t; };
    test_options.diagnostics.trace_sink = [](const char* t) { captured.trace += t; };
    test_options.diagnostics.info_sink = [](const char* t) {
        captured.info += t;
        captured.info += "\n";
    };
    // Handed over only now, when the printers and sinks are all in place.
    set_diagnostic_settings(test_options.diagnostics);
    return test_options;
}

compile_options& captured_run_options() { return test_options; }

compile_options& start_configured_run(memory_image& image, uint32_t size, uint32_t width) {
    compile_options& options = start_captured_run();
    set_memory_config(image, size, width);
    return options;
}

int run_status(const std::function<void()>& body) {
    try {
        // Only run_exit is caught below; an exception of another type passes on to the caller.
        body();
    } catch (const run_exit& exit) {
        return exit.status;
    }
    return -1000;
}
