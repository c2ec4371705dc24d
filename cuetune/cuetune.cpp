// The driver: read the input, arrange each tune, write the include, report.
#include "cuetune.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "arranger.h"
#include "compat.h"
#include "file_identity.h"
#include "midi_notes.h"
#include "midi_reader.h"
#include "output_file.h"
#include "rtttl_reader.h"
#include "svs_writer.h"
#include "tools_version.h"
#include "tune_options.h"
#include "tune_time.h"


namespace {

// Inputs are read whole; a larger file is refused rather than read without end.
constexpr size_t largest_input = size_t{256} << 20;

// A failure that ends the run with status 1: the message names the file.
struct tune_failure {
    // Complete except for the "cuetune: " prefix, which run_cuetune adds when it prints.
    std::string message;
};

// Prints the complaint and the first line of the usage text, then returns status 2, which sets a
// bad command line apart from a failed conversion. The precision is the length up to and including
// the first newline, so tune_usage must contain one.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "cuetune: %s\n%.*s", what.c_str(),
                 static_cast<int>(std::strchr(tune_usage, '\n') + 1 - tune_usage), tune_usage);
    return 2;
}

std::string at_byte(const std::string& file, uint64_t offset) {
    return file + ": byte " + std::to_string(offset) + ": ";
}

const char* midi_failure_text(midi_failure kind) {
    switch (kind) {
    case MIDI_TRUNCATED: return "the file ends too early: a chunk, event or body is cut short";
    case MIDI_INVALID: return "not a valid MIDI file";
    case MIDI_BAD_FORMAT: return "unsupported MIDI format (0 and 1 are read)";
    case MIDI_TOO_MANY_EVENTS: return "a track holds too many events";
    }
    // Reached by a value outside the enumeration; with no default case, a compiler can still warn
    // about an enumerator left out of the switch.
    return "?";
}

// Carries the input path through the reader's untyped context pointer to report_midi.
struct midi_context {
    std::string file;
};

// The reader's failure callback. It leaves by throwing, so control passes straight from the point
// of failure to the handler in run_cuetune. `value` is used for the format number alone.
[[noreturn]] void report_midi(void* context, midi_failure kind, uint64_t offset, uint32_t value) {
    const midi_context& c = *static_cast<const midi_context*>(context);
    std::string message = at_byte(c.file, offset) + midi_failure_text(kind);
    if (kind == MIDI_BAD_FORMAT) message += ", found format " + std::to_string(value);
    if (kind == MIDI_INVALID && offset == 0) message += " (no \"MThd\" header chunk of 6 bytes)";
    throw tune_failure{message};
}

// Reads until fread returns nothing instead of asking for the size first, so input without a known
// size, such as a pipe, works too. An empty file gives an empty vector.
std::vector<uint8_t> read_whole_file(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw tune_failure{path + ": cannot open: " + std::strerror(errno)};
    std::vector<uint8_t> bytes;
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // Checked when the buffer is full, before it grows: 65536 doubled twelve times is
            // exactly 256 MiB, so the buffer never exceeds the limit.
            if (used >= largest_input) {
                std::fclose(file);
                throw tune_failure{path + ": larger than 256 MiB, which no tune needs"};
            }
            bytes.resize(bytes.empty() ? 65536 : bytes.size() * 2);
        }
        const size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, file);
        used += got;
        if (got == 0) break;
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart and has to be asked
    // before the stream is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw tune_failure{path + ": read failed"};
    bytes.resize(used);
    return bytes;
}

std::string last_component(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops the last extension only: "songs/a.b.mid" gives "a.b". A name whose only dot comes first,
// such as ".mid", is kept whole, so the result is not emptied.
std::string stem(const std::string& path) {
    const std::string name = last_component(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool midi_extension(const std::string& path) {
    std::string name = last_component(path);
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 may have.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The name must be longer than the extension, so a file called just ".mid" does not count.
    for (const char* ext : {".mid", ".midi", ".smf", ".kar"})
        if (name.size() > std::strlen(ext) && name.compare(name.size() - std::strlen(ext), std::string::npos, ext) == 0)
            return true;
    return false;
}

// A text safe inside a comment line.
std::string comment_text(const std::string& text) {
    // A line break in a title would end the comment and leave the rest to be read as code, so
    // control characters become '?'. Bytes from 128 up pass through, which keeps UTF-8 text
    // intact.
    std::string out;
    for (char c : text) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
    return out;
}

// Tempo options applied to the score's tempo map.
void apply_tempo(const tune_options& options, tune_score& score) {
    if (options.fixed_bpm) {
        // The whole map is replaced, so tempo changes in the tune no longer count. The tempo is
        // kept as a fraction over tempo_scale: 60000000 over 120 is 500000 microseconds a quarter
        // note, with no rounding here.
        score.tempos = {{0, 60000000}};
        score.tempo_scale = options.fixed_bpm;
    } else if (options.tempo_percent != 100) {
        // A tune that sets no tempo at tick 0 gets the MIDI default written out, so that its
        // opening stretch is scaled too.
        if (score.tempos.empty() || score.tempos[0].tick != 0) score.tempos.insert(score.tempos.begin(), {0, 500000});
        // The percentage also stays a fraction: at 200 percent the tempo is multiplied by 100 and
        // the scale by 200, which halves the length of a quarter note.
        for (tempo_change& t : score.tempos) t.tempo *= 100;
        score.tempo_scale *= options.tempo_percent;
    }
}

// Keeps a tune's notes and its arranged voice together, since the include and the report need the
// name, title and counts from one and the steps from the other.
struct converted {
    tune_score score;
    arrangement voice;
};

// Joins the numbers with commas in the order given, which is the priority order in compat mode.
std::string list_text(const std::vector<uint16_t>& numbers) {
    std::string out;
    for (uint16_t n : numbers) out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
}

std::string channels_text(const tune_options& options) {
    // A mask of 0 means that no channels were named, not that none are taken; channel 10 is then
    // left out unless drums are asked for.
    if (options.channels == 0) return options.drums ? "all" : "all but 10";
    std::string out;
    // Bit 0 stands for channel 1, so the mask 0x201 reads "1,10".
    for (int c = 0; c < 16; ++c)
        if ((options.channels >> c) & 1) out += (out.empty() ? "" : ",") + std::to_string(c + 1);
    return out;
}

// The opening comment: where the include comes from, how it was made, how to use it.
std::string header_text(const tune_options& options, bool midi, const std::vector<converted>& tunes) {
    // Relies on name_tunes having run, as the usage example and the summary lines quote the
    // sequence names.
    std::string out = std::string("// Made by cuetune ") + tools_version + " from " + comment_text(last_component(options.input));
    if (options.compat) {
        out += options.tracks.empty() ? " as playMIDI plays its tracks in file order.\n"
                                      : " as playMIDI plays track" + std::string(options.tracks.size() == 1 ? " " : "s ") +
                                            list_text(options.tracks) + ".\n";
    } else {
        // Tracks and channels are MIDI notions, so for RTTTL text the line goes straight on to the
        // polyphony settings.
        if (midi)
            out += ": tracks " + (options.tracks.empty() ? std::string("all") : list_text(options.tracks)) +
                   ", channels " + channels_text(options) + ",";
        out += midi ? "\n// polyphony " : ":\n// polyphony ";
        out += std::string(rule_name(options.rule)) + ", release gap " +
               std::to_string(options.release_gap_ms) + " ms, shortest note " + std::to_string(options.min_note_ms) +
               " ms, shortest rest " + std::to_string(options.min_rest_ms) + " ms";
        if (options.transpose) out += ", transposed by " + std::to_string(options.transpose);
        if (options.fixed_bpm) out += ", " + std::to_string(options.fixed_bpm) + " quarter notes a minute";
        if (options.tempo_percent != 100) out += ", tempo " + std::to_string(options.tempo_percent) + "%";
        if (options.velocity) out += ", velocity as volume";
        out += ".\n";
    }
    // The conditional yields a temporary copy in either case; binding it to a const reference
    // keeps it alive to the end of the function.
    const std::string& first = tunes.empty() ? std::string("tune") : tunes[0].score.name;
    out += "// Call a sequence from one of yours, which then ends with stop:\n"
           "//     sequence play_" + first + "\n//         " + first + ";\n//         stop;\n//     end\n";
    for (const converted& t : tunes) {
        char line[160];
        // The padded remainder keeps the decimals right: 61005 ms prints as 61.005 s. snprintf
        // cuts an overlong line at the buffer's end, and the title, which may have any length, is
        // appended separately.
        std::snprintf(line, sizeof line, "// %s: %llu.%03llu s, %llu bytes", t.score.name.c_str(),
                      static_cast<unsigned long long>(total_ms(t.voice.steps) / 1000),
                      static_cast<unsigned long long>(total_ms(t.voice.steps) % 1000),
                      static_cast<unsigned long long>(command_bytes(t.voice.steps)));
        out += line;
        if (!t.score.title.empty()) out += " (\"" + comment_text(t.score.title) + "\")";
        out += '\n';
    }
    return out;
}

// Words for both kinds of loss in the report: the totals of notes filtered out and the notes
// dropped one by one.
const char* drop_text(drop_reason why) {
    switch (why) {
    case DROP_TRACK: return "in tracks not taken";
    case DROP_CHANNEL: return "on channels not taken";
    case DROP_DRUMS: return "on channel 10 (drums; --drums takes them)";
    case DROP_EMPTY: return "ends where it starts";
    case DROP_HIDDEN: return "never picked by the polyphony rule";
    case DROP_SHORT: return "shorter than the shortest note, between rests: dropped";
    case DROP_MERGED: return "shorter than the shortest note: merged into a neighbour";
    case DROP_REASON_COUNT: break;
    }
    return "?";
}

// Goes to stderr, so the report does not mix with an include written to stdout.
void print_report(const tune_options& options, const std::vector<converted>& tunes) {
    const std::string file = last_component(options.input);
    for (const converted& t : tunes) {
        const std::vector<metre_stretch> bars = make_bars(t.score);
        std::fprintf(stderr, "cuetune: %s: %s: %llu notes read, %llu kept, %llu dropped\n", file.c_str(),
                     t.score.name.c_str(), static_cast<unsigned long long>(t.score.notes_read),
                     static_cast<unsigned long long>(t.voice.kept),
                     static_cast<unsigned long long>(t.score.notes_read - t.voice.kept));
        // These notes were counted by reason, so they get a total per reason; the arranger's own
        // drops below are listed singly with bar, beat and time.
        for (int why = 0; why < DROP_REASON_COUNT; ++why)
            if (t.score.filtered[why])
                std::fprintf(stderr, "  left out: %llu %s\n", static_cast<unsigned long long>(t.score.filtered[why]),
                             drop_text(static_cast<drop_reason>(why)));
        for (const dropped_note& d : t.voice.dropped)
            std::fprintf(stderr, "  dropped at %s (%llu.%03llu s): %s, %s\n", bar_beat(bars, d.tick).c_str(),
                         static_cast<unsigned long long>(d.ms / 1000), static_cast<unsigned long long>(d.ms % 1000),
                         key_name(d.key).c_str(), drop_text(d.reason));
        // A negative octave count means the note was moved down; the sign chooses the word and abs
        // gives the number.
        for (const fold_count& f : t.voice.folds)
            std::fprintf(stderr, "  folded: %s %s %d octave%s into the chip's range (%llu note%s)\n",
                         key_name(f.key).c_str(), f.octaves < 0 ? "down" : "up", std::abs(f.octaves),
                         std::abs(f.octaves) == 1 ? "" : "s", static_cast<unsigned long long>(f.notes),
                         f.notes == 1 ? "" : "s");
        const uint64_t ms = total_ms(t.voice.steps);
        std::fprintf(stderr, "  total: %llu.%03llu s, %llu bytes of commands\n",
                     static_cast<unsigned long long>(ms / 1000), static_cast<unsigned long long>(ms % 1000),
                     static_cast<unsigned long long>(command_bytes(t.voice.steps)));
    }
}

// The sequence names: -n or the file's name; several tunes add their own names.
void name_tunes(const tune_options& options, std::vector<converted>& tunes) {
    // A name given with -n is used as it stands, having been checked in run_cuetune, while a file
    // name must first be turned into a sequence name.
    std::string base = options.name.empty() ? svs_name(stem(options.input)) : options.name;
    if (base.empty()) base = "tune";
    std::set<std::string> used;
    for (size_t i = 0; i < tunes.size(); ++i) {
        std::string name = base;
        if (tunes.size() > 1) {
            const std::string own = svs_name(tunes[i].score.title);
            // An untitled tune gets its position, counted from 1. A leading '_' in its own name is
            // dropped because one is already added: base "set" and "_1up" give "set_1up".
            name = base + "_" + (own.empty() ? std::to_string(i + 1) : own.substr(own[0] == '_' ? 1 : 0));
        }
        const std::string plain = name;
        // Repeated names are numbered from 2: "set_a", "set_a_2", "set_a_3". Each try starts from
        // the plain name, so suffixes do not pile up, and tries go on until a free name is found.
        for (int n = 2; used.count(name); ++n) name = plain + "_" + std::to_string(n);
        used.insert(name);
        tunes[i].score.name = name;
    }
}

std::vector<converted> convert_midi(const tune_options& options, std::vector<uint8_t> bytes) {
    midi_context context{options.input};
    // The host and its context are locals reached through pointers, so they have to live as long
    // as the stream is being read.
    const midi_host host{report_midi, &context};
    midi_stream stream;
    stream.host = &host;
    stream.bytes = std::move(bytes);
    midi_file file;
    read_midi_header(stream, file);
    check_midi_header(stream, file);
    read_midi_tracks(stream, file);
    // Swapping with an empty vector releases the file's bytes before the conversion, whereas
    // clear() would keep the memory.
    std::vector<uint8_t>().swap(stream.bytes);

    std::vector<converted> tunes(1);
    converted& tune = tunes[0];
    std::string error;
    // Needed in compat mode as well, for the title, the note count and the tempo map. It runs
    // first because compat_arrange reorders the tracks and advances their event positions.
    if (!midi_score(file, options, tune.score, error)) throw tune_failure{options.input + ": " + error};
    if (options.compat) {
        int64_t offset;
        // A failure tied to an event names its byte; a bad track number comes with offset -1 and
        // names the file alone.
        if (!compat_arrange(file, options.tracks, tune.voice, error, offset))
            throw tune_failure{(offset >= 0 ? at_byte(options.input, static_cast<uint64_t>(offset)) : options.input + ": ") +
                               error};
        // compat_arrange records ticks only; the score's clock turns them into the times shown in
        // the report.
        const tune_clock clock = make_clock(tune.score);
        for (dropped_note& d : tune.voice.dropped) d.ms = clock_ms(clock, d.tick);
        // Notes of the tracks not listed are all that is left out before playing.
        std::fill(std::begin(tune.score.filtered), std::end(tune.score.filtered), 0);
        // What the score left out by channel or drum rules does not apply here, so the counts are
        // rebuilt: 100 notes read, 60 kept and 5 dropped leave 35 in other tracks.
        tune.score.filtered[DROP_TRACK] = tune.score.notes_read - tune.voice.kept - tune.voice.dropped.size();
    } else {
        // Must come before arrange, which works out its millisecond steps from the scaled tempo
        // map.
        apply_tempo(options, tune.score);
        tune.voice = arrange(tune.score, options);
    }
    return tunes;
}

std::vector<converted> convert_rtttl(const tune_options& options, const std::vector<uint8_t>& bytes) {
    // Options without meaning for RTTTL are refused instead of ignored; if several were given, the
    // first in this order is named.
    const char* midi_only = options.compat ? "--compat" : !options.tracks.empty() ? "--tracks"
                            : options.channels ? "--channels" : options.drums ? "--drums" : nullptr;
    if (midi_only) throw tune_failure{options.input + ": " + midi_only + " applies to MIDI files, and this is RTTTL text"};
    std::vector<tune_score> scores;
    rtttl_error error;
    // Transposition is handed to the reader here, so the scores already hold the moved notes when
    // they are arranged.
    if (!read_rtttl(std::string(bytes.begin(), bytes.end()), options.transpose, scores, error))
        throw tune_failure{options.input + ": line " + std::to_string(error.line) + ", column " +
                           std::to_string(error.column) + " (byte " + std::to_string(error.offset) +
                           "): " + error.message};
    std::vector<converted> tunes(scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
        tunes[i].score = std::move(scores[i]);
        apply_tempo(options, tunes[i].score);
        tunes[i].voice = arrange(tunes[i].score, options);
    }
    return tunes;
}

// Reads, converts, names and measures everything before the output is opened, so bad input ends
// the run before any writing starts.
int convert(const tune_options& options) {
    const bool to_stdout = options.output.empty() || options.output == "-";
    file_set inputs;
    file_set_add(inputs, options.input);
    // Has to precede the opening of the output, since opening a file for writing can empty it and
    // the input would be lost.
    if (!to_stdout && file_set_find(inputs, options.output))
        throw tune_failure{options.output + ": is the input file; give another output"};

    std::vector<uint8_t> bytes = read_whole_file(options.input);
    // The extension counts as well as the signature, so a damaged .mid file gets a MIDI error and
    // not a complaint about RTTTL syntax.
    const bool midi = (bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0) || midi_extension(options.input);
    std::vector<converted> tunes = midi ? convert_midi(options, std::move(bytes)) : convert_rtttl(options, bytes);
    name_tunes(options, tunes);
    // The limit holds for each tune by itself, not for their sum; it is tested after naming so
    // that the message can say which tune is too long.
    for (const converted& t : tunes)
        if (command_bytes(t.voice.steps) > largest_tune_bytes)
            throw tune_failure{options.input + ": " + t.score.name + " needs " +
                               std::to_string(command_bytes(t.voice.steps)) +
                               " bytes of commands, more than the 16 MiB the chip addresses"};

    output_file out;
    if (to_stdout) {
        output_open_stdout(out);
    } else if (!output_open(out, options.output, "w")) {
        throw tune_failure{options.output + ": cannot open: " + std::strerror(errno)};
    }
    const std::string shown = to_stdout ? "<stdout>" : options.output;
    const std::string header = header_text(options, midi, tunes);
    bool written = std::fwrite(header.data(), 1, header.size(), out.stream) == header.size();
    // Once a write fails, the short circuit skips the remaining writes and the flag stays false.
    for (const converted& t : tunes)
        written = written && std::fputc('\n', out.stream) != EOF && write_sequence(t.score, t.voice.steps, out.stream);
    if (!written) {
        output_abandon(out);
        throw tune_failure{shown + ": write failed"};
    }
    // Buffered data may fail to reach the disk only at this point, so the result is checked even
    // though every write succeeded.
    if (!output_commit(out)) throw tune_failure{shown + ": write failed"};
    // Comes after the commit, so a run that failed to write prints no report.
    if (options.report) print_report(options, tunes);
    return 0;
}

}  // namespace

// Returns 0 for success, help and version, 1 for a failed conversion and 2 for a wrong command
// line.
int run_cuetune(int argc, char** argv) {
    tune_options options;
    std::string error;
    if (!parse_tune_options(argc - 1, argv + 1, options, error)) return usage_error(error);
    if (options.help) {
        std::fputs(tune_usage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("cuetune %s\n", tools_version);
        return 0;
    }
    // Checked after help and version, which work whatever else was given; an empty name means that
    // one is derived from the input file.
    if (!options.name.empty() && !valid_svs_name(options.name))
        return usage_error("-n needs a sequence name: a letter or '_', then letters, digits and '_', "
                           "at most 64, not a keyword: " + options.name);
    try {
        return convert(options);
    } catch (const tune_failure& failure) {
        std::fprintf(stderr, "cuetune: %s\n", failure.message.c_str());
    } catch (const std::bad_alloc&) {
        // Damaged or huge input can exhaust memory; it then ends with a message and status 1 like
        // other failures.
        std::fprintf(stderr, "cuetune: %s: out of memory\n", options.input.c_str());
    }
    return 1;
}
