#include "adpcm_search.h"

#include <cstdint>

#include "adpcm_tables.h"

namespace {

struct coder_state {
    int32_t predicted;
    int32_t index;
};

// Every code's difference and next step index at every step index, built
// with the decoder's own arithmetic, so that a step is two loads.
struct code_tables {
    int32_t delta[89][16];
    uint8_t next_index[89][16];
};

const code_tables& tables() {
    static const code_tables built = [] {
        code_tables t{};
        for (int index = 0; index < 89; ++index) {
            for (int code = 0; code < 16; ++code) {
                t.delta[index][code] = adpcm_delta(adpcm_step_table[index], code);
                const int32_t next = index + adpcm_index_adjust[code];
                t.next_index[index][code] = static_cast<uint8_t>(next < 0 ? 0 : next > 88 ? 88 : next);
            }
        }
        return t;
    }();
    return built;
}

// One code applied as every decoder applies it.
inline coder_state apply_code(const code_tables& t, coder_state s, int code) {
    int32_t predicted = s.predicted + t.delta[s.index][code];
    predicted = predicted > 32767 ? 32767 : predicted < -32768 ? -32768 : predicted;
    return {predicted, t.next_index[s.index][code]};
}

// The plain encoder's code: the difference quantised in three halving trials.
inline int plain_code(const coder_state& s, int32_t sample) {
    int32_t difference = sample - s.predicted;
    int code = 0;
    if (difference < 0) {
        code = 8;
        difference = -difference;
    }
    int32_t trial = adpcm_step_table[s.index];
    if (difference >= trial) {
        code |= 4;
        difference -= trial;
    }
    trial >>= 1;
    if (difference >= trial) {
        code |= 2;
        difference -= trial;
    }
    trial >>= 1;
    if (difference >= trial) code |= 1;
    return code;
}

inline int64_t squared(int64_t x) { return x * x; }

// The best code for target[0] with `ahead` further samples looked at; the
// search of a code stops as soon as its error reaches the best so far.
int search_code(const code_tables& t, const coder_state& start, const int16_t* target, size_t ahead) {
    // The plain code first: its score bounds the others early.
    const int first = plain_code(start, target[0]);
    int best_code = first;
    int64_t best = INT64_MAX;
    for (int k = 0; k < 16; ++k) {
        const int code = k == 0 ? first : (k == first ? 0 : k);
        coder_state s = apply_code(t, start, code);
        int64_t error = squared(target[0] - s.predicted);
        for (size_t j = 1; j <= ahead && error < best; ++j) {
            s = apply_code(t, s, plain_code(s, target[j]));
            error += squared(target[j] - s.predicted);
        }
        if (error < best) {
            best = error;
            best_code = code;
        }
    }
    return best_code;
}

}  // namespace

adpcm_encoding adpcm_search_encode(const int16_t* target, size_t count, int level) {
    adpcm_encoding out;
    const size_t used = count / 2 * 2;
    out.bytes.resize(used / 2);
    out.reconstruction.resize(used);
    const code_tables& t = tables();
    coder_state s{0, 0};
    for (size_t i = 0; i < used; ++i) {
        int code;
        if (level <= 0) {
            code = plain_code(s, target[i]);
        } else {
            const size_t left = used - 1 - i;
            const size_t ahead = static_cast<size_t>(level - 1) < left ? static_cast<size_t>(level - 1) : left;
            code = search_code(t, s, target + i, ahead);
        }
        s = apply_code(t, s, code);
        out.reconstruction[i] = static_cast<int16_t>(s.predicted);
        out.bytes[i / 2] |= static_cast<uint8_t>(i % 2 ? code << 4 : code);
    }
    return out;
}
