// The decompiler: a script that cuegen compiles back into the same image.
//
// cuegen opens a phrase for each sequence call of the playlist, in table
// order, and a phrase's commands end with its stop; only the PCM words of a
// WAV file may follow that stop. So each phrase is read as: commands, the
// stop, then PCM words. The commands are stated as statements where they
// decode within the bytes before the stop, and byte by byte with inline
// where they do not; sample data goes into WAV files played with gain 0.
#include "decompiler.h"

#include <map>
#include <set>

#include "adpcm_decoder.h"
#include "adpcm_encoder.h"
#include "call_text.h"
#include "chip_encoding.h"
#include "command_text.h"
#include "image_check.h"
#include "phrase_reader.h"

namespace {

// PCM runs at least this long before a stop are played from a WAV file;
// shorter ones are stated as playPCM statements.
constexpr uint32_t pcm_wav_threshold = 64;
constexpr const char* indent = "    ";

struct decompile_context {
    const svi_image& image;
    const std::string& wav_stem;
    decompiled_script& script;
};

std::string inline_statement(uint8_t byte) {
    char text[32];
    std::snprintf(text, sizeof text, "inline(0x%02X);", byte);
    return text;
}

void add_line(std::string& body, const std::string& statement, const std::string& comment = "") {
    body += indent;
    body += statement;
    if (!comment.empty()) {
        if (statement.size() < 24) body.append(24 - statement.size(), ' ');
        body += " // " + comment;
    }
    body += '\n';
}

// A WAV file for PCM words or decoded samples; returns the statement that plays it.
std::string add_wav(decompile_context& c, const char* statement, const uint8_t* words, uint32_t count,
                    std::vector<int16_t> samples) {
    const std::string name = c.wav_stem + "_" + std::to_string(c.script.wavs.size() + 1) + ".wav";
    c.script.wavs.push_back({name, words, count, std::move(samples)});
    return std::string(statement) + "(\"" + name + "\");";
}

std::string add_pcm_wav(decompile_context& c, uint32_t address, uint32_t count) {
    return add_wav(c, "playPCM", c.image.bytes.data() + address, count, {});
}

// The samples whose encoding from a fresh encoder gives exactly `bytes`, or none.
bool adpcm_source(const uint8_t* bytes, uint32_t count, std::vector<int16_t>& samples) {
    samples.resize(2 * size_t{count});
    adpcm_decoder decoder;
    adpcm_decode_bytes(decoder, bytes, count, samples.data());
    adpcm_reset();
    for (uint32_t i = 0; i < count; ++i)
        if (adpcm_encode_pair(samples[2 * i], samples[2 * i + 1]) != bytes[i]) return false;
    return true;
}

// States the bytes [begin, end) as statements, none of them a stop.
void state_commands(decompile_context& c, uint32_t begin, uint32_t end, std::string& body) {
    std::vector<phrase_item> items;
    read_commands(c.image, begin, end, false, items);
    const uint8_t* bytes = c.image.bytes.data();
    for (const phrase_item& item : items) {
        if (item.kind == ITEM_PCM_RUN) {
            if (item.sample_count >= pcm_wav_threshold) {
                add_line(body, add_pcm_wav(c, item.address, item.sample_count),
                         std::to_string(item.sample_count) + " samples");
            } else {
                for (uint32_t at = item.address; at < item.address + item.length; at += 2)
                    add_line(body, statement_text(decode_command(bytes + at, 2, 2)));
            }
            continue;
        }
        const decoded_command& command = item.command;
        if (command.kind == KIND_PLAYADPCM) {
            const uint32_t header = item.length - command.data_count;
            std::vector<int16_t> samples;
            if (adpcm_source(bytes + item.address + header, command.data_count, samples)) {
                add_line(body, add_wav(c, "playADPCM", nullptr, 0, std::move(samples)),
                         std::to_string(command.data_count) + " ADPCM bytes");
            } else {
                for (uint32_t at = item.address; at < item.address + item.length; ++at)
                    add_line(body, inline_statement(bytes[at]), at == item.address ? "ADPCM, byte by byte" : "");
            }
        } else if (command.kind == KIND_STOP) {
            add_line(body, inline_statement(bytes[item.address]), "a stop that does not end the phrase");
        } else {
            add_line(body, statement_text(command), statement_comment(command));
        }
    }
}

// Where the phrase's own stop lies: the chip's first stop when only PCM
// words follow it, else the last stop byte that only PCM words follow.
bool find_stop(const svi_image& image, size_t index, uint32_t& stop, std::string& error) {
    const phrase_reading reading = read_phrase(image, index);
    const uint8_t* bytes = image.bytes.data();
    auto only_pcm_after = [&](uint32_t at) {
        if ((reading.limit - at - 1) % 2) return false;
        for (uint32_t p = at + 1; p < reading.limit; p += 2)
            if (!is_pcm_word_start(bytes[p])) return false;
        return true;
    };
    if (reading.stopped && only_pcm_after(reading.played_end - 1)) {
        stop = reading.played_end - 1;
        return true;
    }
    uint32_t end = reading.limit;
    while (end > reading.start) {
        const uint8_t last = bytes[end - 1];
        if (last == 0x01 || last == 0x11) {
            stop = end - 1;
            return true;
        }
        if (end - reading.start < 2 || !is_pcm_word_start(bytes[end - 2])) break;
        end -= 2;
    }
    error = phrase_label(image, index) + " does not end in a stop followed by PCM words only";
    return false;
}

// The body of one phrase: commands, the stop, the sample data after it.
bool phrase_body(decompile_context& c, size_t index, std::string& body, std::string& error) {
    uint32_t stop = 0;
    if (!find_stop(c.image, index, stop, error)) return false;
    const uint32_t start = c.image.phrases[index].address;
    const uint32_t limit = phrase_limit(c.image, index);
    state_commands(c, start, stop, body);
    add_line(body, c.image.bytes[stop] == 0x11 ? "stop(1);" : "stop;");
    if (stop + 1 < limit) {
        const uint32_t words = (limit - stop - 1) / 2;
        add_line(body, add_pcm_wav(c, stop + 1, words),
                 std::to_string(words) + " samples never played");
    }
    return true;
}

bool check_layout(const loaded_image& loaded, std::string& error) {
    const svi_image& image = loaded.image;
    if (loaded.format == FORMAT_SVI && image.image_size != image.bytes.size()) {
        error = "the size field does not match the data: no script gives back these bytes";
        return false;
    }
    const uint64_t memory = uint64_t{1} << image.address_width;
    if (image.bytes.size() > memory) {
        error = "the image is larger than the " + std::to_string(image.address_width) + "-bit address space";
        return false;
    }
    if (image.phrases.empty() || image.phrases.size() > 4096) {
        error = "a script gives 1 to 4096 phrases, the image has " + std::to_string(image.phrases.size());
        return false;
    }
    // cuegen opens each phrase where the previous one ended, the first
    // right after the address table, and every phrase holds its stop.
    if (image.phrases[0].address != address_table_size(image)) {
        error = "phrase 0 does not start right after the address table: no script gives data before it";
        return false;
    }
    for (size_t i = 0; i < image.phrases.size(); ++i) {
        const uint32_t address = image.phrases[i].address;
        if ((i > 0 && address <= image.phrases[i - 1].address) || address >= image.bytes.size()) {
            error = "phrase " + std::to_string(i) + " starts at " + std::to_string(address) +
                    ": a script gives ascending phrase addresses within the image";
            return false;
        }
    }
    return true;
}

// One sequence per call name; the phrases it gives, in call order.
struct sequence_plan {
    std::string name;
    std::vector<call_shape> shapes;  // one per call
    std::vector<size_t> phrases;     // the phrase of each call
    size_t argument_count = 0;
};

// The calls of the playlist and what they need.
struct call_plan {
    std::vector<sequence_plan> sequences;
    std::vector<size_t> sequence_of;                     // per phrase
    std::vector<std::vector<call_argument>> arguments;   // per phrase
    std::set<std::string> lists;                         // named by arguments
};

// Reads each phrase name as a call, gives each sequence one argument count
// and each call arguments that make its name.
bool plan_calls(const svi_image& image, call_plan& plan, std::string& error) {
    std::map<std::string, size_t> sequence_named;
    plan.sequence_of.resize(image.phrases.size());
    plan.arguments.resize(image.phrases.size());
    for (size_t i = 0; i < image.phrases.size(); ++i) {
        call_shape shape;
        if (!parse_call_name(image.phrases[i].name, shape)) {
            error = "phrase " + std::to_string(i) + ": no sequence call gives the name \"" +
                    printable_text(image.phrases[i].name) + "\"";
            return false;
        }
        auto [entry, added] = sequence_named.emplace(shape.sequence, plan.sequences.size());
        if (added) plan.sequences.push_back({shape.sequence, {}, {}, 0});
        plan.sequences[entry->second].shapes.push_back(shape);
        plan.sequences[entry->second].phrases.push_back(i);
        plan.sequence_of[i] = entry->second;
    }
    for (sequence_plan& sequence : plan.sequences) {
        std::bitset<256> common;
        common.set();
        for (const call_shape& shape : sequence.shapes) common &= shape.counts;
        size_t count = 0;
        while (count < 256 && !common.test(count)) ++count;
        if (count == 256) {
            error = "the calls of " + sequence.name + " need different argument counts";
            return false;
        }
        sequence.argument_count = count;
        for (size_t k = 0; k < sequence.shapes.size(); ++k) {
            std::vector<call_argument> arguments = call_arguments(sequence.shapes[k], count);
            const std::string& stored = image.phrases[sequence.phrases[k]].name;
            if (call_text(sequence.name, arguments).compare(0, stored_name_limit, stored) != 0) {
                error = "phrase " + std::to_string(sequence.phrases[k]) + ": the call text \"" + stored +
                        "\" cannot be rebuilt";
                return false;
            }
            for (const call_argument& a : arguments)
                if (a.kind == ARG_LIST) plan.lists.insert(a.text);
            plan.arguments[sequence.phrases[k]] = std::move(arguments);
        }
    }
    for (const std::string& list : plan.lists)
        if (sequence_named.count(list)) {
            error = "\"" + list + "\" names both a sequence and a list";
            return false;
        }
    return true;
}

// A sequence: calls with the same content share a body; a count kept across
// calls picks the body when the contents differ.
bool write_sequence(decompile_context& c, const sequence_plan& sequence, std::string& out, std::string& error) {
    out += "sequence " + sequence.name;
    if (sequence.argument_count) {
        out += "(";
        for (size_t k = 0; k < sequence.argument_count; ++k) out += (k ? ", a" : "a") + std::to_string(k + 1);
        out += ")";
    }
    out += "\n";
    std::vector<std::string> bodies;
    std::vector<std::vector<size_t>> calls_of_body;
    for (size_t k = 0; k < sequence.phrases.size(); ++k) {
        std::string body;
        if (!phrase_body(c, sequence.phrases[k], body, error)) return false;
        size_t b = 0;
        while (b < bodies.size() && bodies[b] != body) ++b;
        if (b == bodies.size()) {
            bodies.push_back(std::move(body));
            calls_of_body.emplace_back();
        }
        calls_of_body[b].push_back(k + 1);
    }
    if (bodies.size() == 1) {
        out += bodies[0] + "end\n\n";
        return true;
    }
    out += std::string(indent) + "call_count = call_count + 1;\n";
    for (size_t b = 0; b < bodies.size(); ++b) {
        out += std::string(indent) + "if ";
        for (size_t k = 0; k < calls_of_body[b].size(); ++k)
            out += (k ? " || call_count == " : "call_count == ") + std::to_string(calls_of_body[b][k]);
        out += "\n";
        const std::string& body = bodies[b];
        for (size_t from = 0; from < body.size();) {
            const size_t eol = body.find('\n', from);
            out += std::string(indent) + body.substr(from, eol - from + 1);
            from = eol + 1;
        }
        out += std::string(indent) + "end\n";
    }
    out += "end\n\n";
    return true;
}

void write_playlist(const svi_image& image, const call_plan& plan, std::string& out) {
    out += "playlist\n";
    out += std::string(indent) + "addrwidth = " + std::to_string(image.address_width) + ";\n";
    out += std::string(indent) + "memsize = " + std::to_string(uint64_t{1} << image.address_width) + ";\n";
    for (size_t i = 0; i < image.phrases.size(); ++i) {
        out += std::string(indent) + plan.sequences[plan.sequence_of[i]].name;
        const std::vector<call_argument>& arguments = plan.arguments[i];
        if (!arguments.empty()) {
            out += "(";
            for (size_t k = 0; k < arguments.size(); ++k) out += (k ? ", " : "") + argument_source(arguments[k]);
            out += ")";
        }
        out += ";\n";
    }
    out += "end\n";
}

}  // namespace

bool decompile(const loaded_image& loaded, const std::string& image_name, const std::string& script_name,
               const std::string& wav_stem, decompiled_script& script, std::string& error) {
    const svi_image& image = loaded.image;
    call_plan plan;
    if (!check_layout(loaded, error) || !plan_calls(image, plan, error)) return false;
    script = decompiled_script{};
    decompile_context c = {image, wav_stem, script};
    std::string& out = script.text;
    out += "// Decompiled by cuedump from " + image_name + ".\n";
    out += std::string("// Compile in this folder: cuegen ") + (loaded.format == FORMAT_HEX ? "-x " : "") +
           script_name + " <image>\n\n";
    for (const std::string& list : plan.lists) out += "# list " + list + " [ 0 ]\n";
    if (!plan.lists.empty()) out += "\n";
    for (const sequence_plan& sequence : plan.sequences)
        if (!write_sequence(c, sequence, out, error)) return false;
    write_playlist(image, plan, out);
    return true;
}
