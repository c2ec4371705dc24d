// MIDI file reader: the file is read whole into memory, then parsed with a
// bounds-checked byte reader.
#include "midi_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Bytes left after the reading position.
uint64_t remaining_bytes(const midi_stream& stream) {
    return stream.bytes.size() - stream.position;
}

[[noreturn]] void fail(const midi_stream& stream, midi_failure kind, uint64_t offset, uint32_t value = 0) {
    if (stream.host) stream.host->report(stream.host->context, kind, offset, value);
    std::abort();  // the host must not return
}

[[noreturn]] void unexpected_end(const midi_stream& stream) {
    fail(stream, MIDI_TRUNCATED, stream.bytes.size());
}

// A big-endian number of `size` bytes (2, 3 or 4).
uint32_t read_big_endian(midi_stream& stream, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; i++) value = (value << 8) | read_midi_byte(stream);
    return value;
}

// A chunk header: 4 identifier bytes and a 32-bit length.
uint32_t read_chunk_header(midi_stream& stream, char id[4]) {
    for (int i = 0; i < 4; i++) id[i] = static_cast<char>(read_midi_byte(stream));
    return read_big_endian(stream, 4);
}

// The body of a text meta event as a text of exactly its bytes.
std::string read_text_body(midi_stream& stream, uint32_t length) {
    if (length > remaining_bytes(stream)) unexpected_end(stream);
    const char* start = reinterpret_cast<const char*>(stream.bytes.data() + stream.position);
    stream.position += length;
    return std::string(start, length);
}

// A meta event after its 0xFF status. Returns true at the end of the track.
bool read_meta_event(midi_stream& stream, midi_track& track, uint32_t& pending_delta, uint64_t tick,
                     uint32_t offset) {
    uint8_t type = read_midi_byte(stream);
    uint32_t length = read_variable_quantity(stream);
    switch (type) {
    case 0x03:
        track.track_name = read_text_body(stream, length);
        return false;
    case 0x04:
        track.instrument_name = read_text_body(stream, length);
        return false;
    case 0x2F:
        skip_midi_bytes(stream, length);
        return true;
    case 0x51: {
        if (length > remaining_bytes(stream)) unexpected_end(stream);
        // A tempo needs its three bytes; a shorter body is a broken file.
        if (length < 3) fail(stream, MIDI_INVALID, stream.position);
        const uint32_t tempo = read_big_endian(stream, 3);
        skip_midi_bytes(stream, length - 3);
        add_midi_event(stream, track, midi_event{EVENT_TEMPO, pending_delta, tempo, 0, 0, offset});
        pending_delta = 0;
        return false;
    }
    case 0x58:
        if (length > remaining_bytes(stream)) unexpected_end(stream);
        // Numerator and denominator; a signature that says nothing is left out.
        if (length >= 2 && stream.bytes[stream.position] != 0 && stream.bytes[stream.position + 1] < 8)
            track.meters.push_back({tick, stream.bytes[stream.position], stream.bytes[stream.position + 1]});
        stream.position += length;
        return false;
    default:
        skip_midi_bytes(stream, length);
        return false;
    }
}

// Events of one "MTrk" chunk up to its end-of-track event. `status` is the
// running status, carried over from the previous track; 0 until one is seen.
void read_track_events(midi_stream& stream, midi_track& track, uint8_t& status) {
    uint32_t pending_delta = 0;
    uint64_t tick = 0;
    for (;;) {
        // Offsets of files past 4 GiB are not told apart; the file is in memory whole.
        const uint32_t offset = static_cast<uint32_t>(std::min<uint64_t>(stream.position, UINT32_MAX));
        const uint32_t delta = read_variable_quantity(stream);
        pending_delta += delta;
        tick += delta;
        uint8_t byte = read_midi_byte(stream);
        if (byte & 0x80) {
            status = byte;
        } else {
            if (status == 0) fail(stream, MIDI_INVALID, stream.position - 1);  // data before any status byte
            stream.position--;  // running status: the byte is data
        }
        // Channel data bytes count by their low 7 bits, so a key always
        // lies in 0..127.
        const uint8_t channel = status & 0x0F;
        switch (status >> 4) {
        case 0x8:
        case 0x9: {
            uint32_t key = read_midi_byte(stream) & 0x7Fu;
            uint8_t velocity = read_midi_byte(stream) & 0x7F;
            bool on = (status >> 4) == 0x9 && velocity != 0;
            add_midi_event(stream, track,
                           midi_event{on ? EVENT_NOTE_ON : EVENT_NOTE_OFF, pending_delta, key, channel,
                                      on ? velocity : uint8_t{0}, offset});
            pending_delta = 0;
            break;
        }
        case 0xA:
        case 0xB:
            skip_midi_bytes(stream, 2);
            break;
        case 0xC:
        case 0xD:
            skip_midi_bytes(stream, 1);
            break;
        case 0xE: {
            uint32_t low = read_midi_byte(stream) & 0x7Fu;
            uint32_t high = read_midi_byte(stream) & 0x7Fu;
            add_midi_event(stream, track, midi_event{EVENT_PITCH_BEND, pending_delta, high * 128 + low, channel, 0, offset});
            pending_delta = 0;
            break;
        }
        default:
            if (status == 0xFF) {
                if (read_meta_event(stream, track, pending_delta, tick, offset)) {
                    track.end_tick = tick;
                    return;
                }
            } else {
                skip_midi_bytes(stream, read_variable_quantity(stream));
            }
            break;
        }
    }
}

}  // namespace

// Reads the open file whole into stream.bytes and closes it.
void load_midi_stream(FILE* file, midi_stream& stream) {
    std::vector<uint8_t>& bytes = stream.bytes;
    bytes.clear();
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.empty() ? 65536 : bytes.size() * 2);
        size_t got = fread(bytes.data() + used, 1, bytes.size() - used, file);
        used += got;
        if (got == 0) break;
    }
    bool failed = ferror(file) != 0;
    fclose(file);
    bytes.resize(used);
    bytes.shrink_to_fit();
    stream.position = 0;
    if (failed) fail(stream, MIDI_TRUNCATED, used);
}

// One byte; MIDI_TRUNCATED at the end of the file.
uint8_t read_midi_byte(midi_stream& stream) {
    if (stream.position >= stream.bytes.size()) unexpected_end(stream);
    return stream.bytes[stream.position++];
}

// Moves forward by count bytes; MIDI_TRUNCATED when that passes the end.
void skip_midi_bytes(midi_stream& stream, uint64_t count) {
    if (count > remaining_bytes(stream)) unexpected_end(stream);
    stream.position += count;
}

// A variable-length quantity; bits above 32 are dropped.
uint32_t read_variable_quantity(midi_stream& stream) {
    uint32_t value = 0;
    uint8_t byte;
    do {
        byte = read_midi_byte(stream);
        value = (value << 7) | (byte & 0x7Fu);
    } while (byte & 0x80);
    return value;
}

// Header chunk: format, track count and division, not yet checked.
void read_midi_header(midi_stream& stream, midi_file& file) {
    char id[4];
    uint32_t length = read_chunk_header(stream, id);
    if (memcmp(id, "MThd", 4) != 0 || length != 6) fail(stream, MIDI_INVALID, 0);
    file.midi_format = static_cast<uint16_t>(read_big_endian(stream, 2));
    file.track_count = static_cast<uint16_t>(read_big_endian(stream, 2));
    file.division = static_cast<uint16_t>(read_big_endian(stream, 2));
}

// The header's format (0 or 1) and division (not 0).
void check_midi_header(midi_stream& stream, const midi_file& file) {
    if (file.midi_format > 1) fail(stream, MIDI_BAD_FORMAT, 8, file.midi_format);
    // Durations are divided by the ticks per quarter note: 0 cannot be played.
    if (file.division == 0) fail(stream, MIDI_INVALID, 12);
}

// Every track chunk into file.tracks, in chunk order.
void read_midi_tracks(midi_stream& stream, midi_file& file) {
    file.tracks.clear();
    // Each chunk takes at least its 8-byte header, so a count the file cannot
    // hold is not reserved up front.
    file.tracks.reserve(std::min<uint64_t>(file.track_count, remaining_bytes(stream) / 8 + 1));
    uint8_t status = 0;
    for (uint32_t k = 0; k < file.track_count; k++) {
        midi_track& track = file.tracks.emplace_back();
        track.track_number = static_cast<uint16_t>(k);
        char id[4];
        uint32_t length = read_chunk_header(stream, id);
        if (memcmp(id, "MTrk", 4) != 0) {
            skip_midi_bytes(stream, length);
            continue;
        }
        read_track_events(stream, track, status);
        // Only the track being read keeps spare slots.
        track.track_events.shrink_to_fit();
    }
}

// Appends one event to the track.
void add_midi_event(midi_stream& stream, midi_track& track, const midi_event& event) {
    if (track.event_count == std::numeric_limits<uint32_t>::max())
        fail(stream, MIDI_TOO_MANY_EVENTS, event.offset);
    track.track_events.push_back(event);
    track.event_count++;
}
