// A tune converted by cuetune, compiled by cuegen and rendered by cueplay
// sounds the pitches it was written with, for as long as it says: the zero
// crossings of each note give its frequency, a rest is silent, and the
// sound lasts exactly the tune's length.
//
//   render_check --bin DIR
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr double rate = 8000;

struct note {
    double hz;  // 0: a rest
    double ms;
};

int run(const std::string& dir, const std::string& command) {
    const int status = std::system(("cd '" + dir + "' && " + command + " >>log 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--bin") {
        std::fprintf(stderr, "usage: render_check --bin DIR\n");
        return 2;
    }
    const std::string bin = fs::absolute(argv[2]);
    char pattern[] = "/tmp/render_check_XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const std::string dir = pattern;
    // 120 quarter notes a minute: A5 500 ms, a rest 500 ms, C6 250 ms, E6 750 ms, G4 125 ms.
    write_text_file(dir + "/r.rtttl", "r:d=4,o=5,b=120:a,p,8c6,e6.,16g4\n");
    write_text_file(dir + "/play.svs", "#include \"r.svs\"\nsequence song\n    r;\n    stop;\nend\n"
                                       "playlist\n    addrwidth = 16;\n    memsize = 65536;\n    song;\nend\n");
    const std::vector<note> expected = {{880.0, 500}, {0, 500}, {1046.5, 250}, {1318.5, 750}, {392.0, 125}};
    if (run(dir, "'" + bin + "/cuetune' -g0 -m0 -s0 r.rtttl r.svs") != 0 ||
        run(dir, "'" + bin + "/cuegen' play.svs play.svi") != 0 ||
        run(dir, "'" + bin + "/cueplay' -r8000 play.svi play.wav") != 0) {
        std::fprintf(stderr, "FAIL: a program failed (see %s/log)\n", dir.c_str());
        return 1;
    }
    const std::vector<uint8_t> wav = read_file(dir + "/play.wav");
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) samples.push_back(static_cast<int16_t>(wav[i] | wav[i + 1] << 8));
    int failures = 0;
    double total_ms = 0;
    for (const note& n : expected) total_ms += n.ms;
    if (samples.size() != static_cast<size_t>(total_ms * rate / 1000)) {
        std::fprintf(stderr, "FAIL: %zu samples, expected %.0f\n", samples.size(), total_ms * rate / 1000);
        ++failures;
    }
    double start_ms = 0;
    for (const note& n : expected) {
        // The middle of the note, 5 ms in from either end.
        const size_t from = static_cast<size_t>((start_ms + 5) * rate / 1000);
        const size_t to = std::min(samples.size(), static_cast<size_t>((start_ms + n.ms - 5) * rate / 1000));
        start_ms += n.ms;
        if (from >= to) continue;
        int crossings = 0, loudest = 0;
        for (size_t i = from + 1; i < to; ++i) {
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
            loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
        }
        const double seconds = static_cast<double>(to - from) / rate;
        const double hz = crossings / 2.0 / seconds;
        const bool good = n.hz == 0 ? loudest == 0 : std::fabs(hz - n.hz) <= n.hz * 0.02 + 1 / seconds;
        std::printf("%8.1f ms: expected %7.1f Hz, measured %7.1f Hz (peak %d)%s\n", start_ms - n.ms, n.hz,
                    n.hz == 0 ? 0.0 : hz, loudest, good ? "" : "  FAIL");
        failures += !good;
    }
    if (failures == 0) fs::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
