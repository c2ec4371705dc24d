#!/usr/bin/env python3
"""Makes the recorded sound and the MIDI file of the examples:

    scripts/make_example_sounds.py examples

writes DIR/prompt.wav, a short spoken-sounding prompt (two vowels on a
falling pitch, 8000 samples per second, 16-bit mono), and DIR/tune.mid, a
format-1 MIDI file with a tempo track, a melody track and a bass track.

Both files are committed; a test runs this script and compares its output
with them byte for byte, so change the script and run it again instead of
editing the files. The sound is filtered in integer arithmetic, so every
machine makes the same bytes.
"""

import math
import struct
import sys
from pathlib import Path

RATE = 8000
FRAME = 80  # samples per 10 ms frame; the filters change once a frame
Q = 14      # fixed-point fraction bits of the filter coefficients

# The prompt, frame by frame: (frames, pitch in Hz at the start and the end,
# formants F1, F2, F3 in Hz at the end, loudness 0..1 at the end). Pitch,
# formants and loudness glide linearly from the previous row's end values.
PROMPT = [
    # start: silence with the first vowel's formants
    (0, 150, 150, (530, 1840, 2480), 0.0),
    (6, 150, 145, (530, 1840, 2480), 1.0),   # "e" rises in
    (16, 145, 130, (530, 1840, 2480), 1.0),  # "e" held
    (8, 130, 125, (400, 1600, 2400), 0.35),  # a dip between the syllables
    (8, 125, 118, (570, 840, 2410), 1.0),    # glide into "o"
    (22, 118, 100, (570, 840, 2410), 0.9),   # "o" held, falling
    (10, 100, 95, (570, 840, 2410), 0.0),    # fades out
]
BANDWIDTHS = (80, 100, 140)  # of the three formants, in Hz
GLOTTAL_POLE = round(0.94 * (1 << Q))  # of the two poles that smooth the pulses
PEAK = 24000                 # the loudest sample, about -2.7 dB full scale


def resonator(frequency, bandwidth):
    """Coefficients (a, b, c) in Q14 of y = a x + b y1 + c y2 with unit gain at 0 Hz."""
    r = math.exp(-math.pi * bandwidth / RATE)
    b = 2 * r * math.cos(2 * math.pi * frequency / RATE)
    c = -r * r
    a = 1 - b - c
    return tuple(round(v * (1 << Q)) for v in (a, b, c))


def frames():
    """Per-frame pitch, formants and loudness (in 1/1000), glided between the rows."""
    _, _, _, formants, loud = PROMPT[0]
    for count, start_pitch, end_pitch, end_formants, end_loud in PROMPT[1:]:
        for i in range(count):
            t = (i + 1) / count
            yield (start_pitch + (end_pitch - start_pitch) * t,
                   [f + (g - f) * t for f, g in zip(formants, end_formants)],
                   round(1000 * (loud + (end_loud - loud) * t)))
        formants, loud = end_formants, end_loud


def prompt_samples():
    """A pulse train through three formant resonators in cascade, in integers."""
    states = [[0, 0] for _ in BANDWIDTHS]
    glottis = [0, 0]  # the smoothed pulses lose 12 dB an octave, as a voice's do
    phase = 0  # in 1/RATE of a pitch period, so a pulse falls where it wraps
    raw = []
    for pitch, formants, loud in frames():
        coefficients = [resonator(f, bw) for f, bw in zip(formants, BANDWIDTHS)]
        step = round(pitch)
        for _ in range(FRAME):
            phase += step
            x = 0
            if phase >= RATE:
                phase -= RATE
                x = 1 << 12
            for i in range(2):
                glottis[i] = x + (glottis[i] * GLOTTAL_POLE >> Q)
                x = glottis[i] >> 4
            for (a, b, c), state in zip(coefficients, states):
                y = (a * x + b * state[0] + c * state[1]) >> Q
                state[1], state[0] = state[0], y
                x = y
            raw.append(x * loud // 1000)
    # a first difference, as the lips radiate: 6 dB an octave back, and no rumble
    diff = [raw[0]] + [raw[i] - raw[i - 1] for i in range(1, len(raw))]
    top = max(abs(v) for v in diff) or 1
    return [v * PEAK // top for v in diff]


def wav_bytes(samples):
    data = b"".join(struct.pack("<h", s) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(data)) + data)


DIVISION = 480  # ticks per quarter note
GAP = 24        # ticks of silence after each note: 25 ms at 120 beats per minute

# (key, length in eighths); key None is a rest. Middle C is key 60.
MELODY = [
    (67, 2), (72, 2), (71, 1), (72, 1), (74, 2),
    (76, 3), (74, 1), (72, 2), (None, 2),
    (69, 2), (72, 2), (71, 1), (69, 1), (67, 2),
    (65, 1), (67, 1), (69, 2), (67, 2), (None, 2),
    (64, 2), (67, 2), (72, 2), (76, 2),
    (74, 1), (72, 1), (71, 1), (74, 1), (72, 4),
]
BASS = [
    (48, 4), (43, 4), (45, 4), (41, 4),
    (43, 4), (48, 4), (41, 4), (43, 4),
    (48, 4), (45, 4), (43, 4), (48, 4),
]


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events):
    body = b"".join(events) + vlq(0) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def meta(delta, kind, payload):
    return vlq(delta) + bytes([0xFF, kind]) + vlq(len(payload)) + payload


def notes_track(name, instrument, program, channel, notes):
    eighth = DIVISION // 2
    events = [meta(0, 0x03, name.encode("ascii")), meta(0, 0x04, instrument.encode("ascii")),
              vlq(0) + bytes([0xC0 | channel, program])]
    wait = 0
    for key, eighths in notes:
        ticks = eighths * eighth
        if key is None:
            wait += ticks
            continue
        events.append(vlq(wait) + bytes([0x90 | channel, key, 96]))
        # released a little early, so that repeated notes are heard as two
        events.append(vlq(ticks - GAP) + bytes([0x80 | channel, key, 64]))
        wait = GAP
    return track_chunk(events)


def tune_bytes():
    tempo = 500000  # microseconds per quarter note: 120 beats per minute
    slower = 600000  # the last two bars, 100 beats per minute
    last_bars = 16 * DIVISION
    conductor = track_chunk([
        meta(0, 0x03, b"Example tune"),
        meta(0, 0x51, tempo.to_bytes(3, "big")),
        meta(0, 0x58, bytes([4, 2, 24, 8])),
        meta(last_bars, 0x51, slower.to_bytes(3, "big")),
    ])
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 3, DIVISION)
    return (header + conductor
            + notes_track("Melody", "Flute", 73, 0, MELODY)
            + notes_track("Bass", "Acoustic bass", 32, 1, BASS))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_example_sounds.py DIRECTORY")
    folder = Path(sys.argv[1])
    (folder / "prompt.wav").write_bytes(wav_bytes(prompt_samples()))
    (folder / "tune.mid").write_bytes(tune_bytes())


if __name__ == "__main__":
    main()
