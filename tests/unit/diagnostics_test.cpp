// Error and warning texts, the error limit and the end of a run.
#include <gtest/gtest.h>

#include "capture.h"

namespace {

// An initializer_list does not own its elements. They live as long as the array only because the
// rows are braced in place; a row copied out of it would point at elements that die with the
// original.
struct text_case {
    int code;
    std::initializer_list<diag_arg> values;
    const char* text;
};

// The values mix integers, an unsigned number, a fraction and strings, each of which has to be
// formatted by its own type. The last rows are codes that have no text of their own,
// ERR_FILE_NAME_NOT_STRING among them.
TEST(Diagnostics, ErrorTextsFillTheirValues) {
    start_captured_run();
    const text_case cases[] = {
        {ERR_PARAMETER_RANGE, {1, 300}, "Parameter #1 out of range, 300"},
        {ERR_LIST_INDEX_RANGE, {"notes", 12}, "List index out of range, notes[12]"},
        {ERR_IMAGE_TOO_LARGE, {64}, "Generated memory image > 64 Kbytes"},
        {ERR_WAV_SAMPLE_RATE, {44.1}, "WAV file sample-rate not supported (must be 8kHz, found 44.1kHz)"},
        {ERR_MIDI_FORMAT, {2}, "Unsupported MIDI format (format ID must be 0 or 1, found 2)"},
        {ERR_MIDI_TRACK_RANGE, {65535u}, "MIDI track ID out of range, 65535"},
        {ERR_PATH_TOO_LONG, {"dir", "x.svs"}, "File path > 255 characters long, \"dir/x.svs\""},
        {ERR_UNDEFINED_SYMBOL, {"x"}, "Undefined symbol, \"x\""},
        {ERR_FILE_NAME_NOT_STRING, {}, "Unknown error"},
        {30, {}, "Unknown error"},
        {33, {}, "Unknown error"},
        {0, {}, "Unknown error"},
        {99, {}, "Unknown error"},
    };
    // The code is added to the failure message because several rows expect the same text.
    for (const text_case& c : cases) EXPECT_EQ(error_text(c.code, c.values), c.text) << "code " << c.code;
    EXPECT_EQ(warning_text(WARN_MEMSIZE_ASSUMED, {64}), "Memory size not defined, assuming 64 Kbytes");
    EXPECT_EQ(warning_text(5, {}), "Unknown warning");
}

TEST(Diagnostics, SyntaxErrorsReturnUntilTheLimit) {
    compile_options& options = start_captured_run();
    // Changing the options is followed by handing them over with set_diagnostic_settings; the
    // reporting code works from those settings.
    options.diagnostics.error_limit = 3;
    set_diagnostic_settings(options.diagnostics);
    // -1000 is what run_status gives when report_error came back to its caller. With a limit of 3
    // the first two errors return and the third ends the run with its own code.
    EXPECT_EQ(run_status([] { report_error(ERR_SYNTAX, "a.svs", 1); }), -1000);
    EXPECT_EQ(run_status([] { report_error(ERR_SYNTAX, "a.svs", 2); }), -1000);
    EXPECT_EQ(run_status([] { report_error(ERR_SYNTAX, "a.svs", 3); }), ERR_SYNTAX);
    // The empty line after the third message belongs to the end of the run. The error that ended
    // it is counted too.
    EXPECT_EQ(captured.errors,
              "ERROR (a.svs;1): Syntax error\nERROR (a.svs;2): Syntax error\nERROR (a.svs;3): Syntax error\n\n");
    EXPECT_EQ(error_count, 3u);
}

TEST(Diagnostics, LimitsZeroAndOneStopAtTheFirstSyntaxError) {
    // A limit of 0 does not mean unlimited: it stops at the first error just as 1 does. The run is
    // restarted for each value, so no count carries over.
    for (uint32_t limit : {0u, 1u}) {
        compile_options& options = start_captured_run();
        options.diagnostics.error_limit = limit;
        set_diagnostic_settings(options.diagnostics);
        EXPECT_EQ(run_status([] { report_error(ERR_SYNTAX, nullptr, 0); }), ERR_SYNTAX);
    }
}

TEST(Diagnostics, OtherErrorsEndTheRunAtOnceWithTheirCode) {
    start_captured_run();
    EXPECT_EQ(run_status([] { report_error(ERR_SYNTAX, "a.svs", 4); }), -1000);
    EXPECT_EQ(run_status([] { report_error(ERR_FILE_NAME_NOT_STRING, "a.svs", 0); }), 47);
    EXPECT_EQ(captured.errors, "ERROR (a.svs;4): Syntax error\nERROR (a.svs): Unknown error\n\n");
}

TEST(Diagnostics, FatalErrorsEndTheRunWhateverTheCode) {
    start_captured_run();
    // The same code given to report_error returns on its first occurrence, as the test above
    // shows, so the ending is due to fatal_error itself.
    EXPECT_EQ(run_status([] { fatal_error(ERR_SYNTAX, "a.svs", 2); }), ERR_SYNTAX);
    EXPECT_EQ(captured.errors, "ERROR (a.svs;2): Syntax error\n\n");
}

TEST(Diagnostics, TheInternalErrorNamesTheCallingModuleWithoutItsDirectory) {
    start_captured_run();
    long line = 0;
    // The assignment and the call must stay on one source line, because the message carries the
    // line of the call. The expected text also holds this file's name and changes if the file is
    // renamed.
    EXPECT_EQ(run_status([&] { line = __LINE__; internal_error(); }), ERR_INTERNAL);
    EXPECT_EQ(captured.errors, "ERROR (diagnostics_test.cpp;" + std::to_string(line) + "): Internal error\n\n");
}

TEST(Diagnostics, WarningsAreSuppressedWithW) {
    compile_options& options = start_captured_run();
    // Shows that the warning is printed by default. The same call after the switch must add
    // nothing, and neither call counts as an error.
    report_warning(WARN_PLAYLIST_EMPTY, "a.svs", 9);
    options.diagnostics.suppress_warnings = true;
    set_diagnostic_settings(options.diagnostics);
    report_warning(WARN_PLAYLIST_EMPTY, "a.svs", 9);
    EXPECT_EQ(captured.warnings, "WARNING (a.svs;9): Playlist generated no data\n");
    EXPECT_EQ(error_count, 0u);
}

TEST(Diagnostics, FormattersGoToTheirSinks) {
    start_captured_run();
    // Each formatter is checked on its own captured text, so a message that went to the wrong sink
    // shows up twice: missing in one place and extra in another.
    info_message("Generating %s file \"%s\"", "image", "a.svi");
    print_message("%ld", 7L);
    trace_message("%s:%ld: reset;\n", "a.svs", 3L);
    context_message("^\n");
    EXPECT_EQ(captured.info, "Generating image file \"a.svi\"\n");
    EXPECT_EQ(captured.print, "7");
    EXPECT_EQ(captured.trace, "a.svs:3: reset;\n");
    EXPECT_EQ(captured.context, "^\n");
    // 400 characters and the newline make 401, appended to the trace line already captured. A
    // fixed buffer shorter than that would cut the text.
    std::string long_name(400, 'n');
    trace_message("%s\n", long_name.c_str());
    EXPECT_EQ(captured.trace.size(), std::string("a.svs:3: reset;\n").size() + 401) << "long texts are kept whole";
}

}  // namespace
