#!/usr/bin/env python3
"""The multi-sample formats checked by readers this project did not write:
the SFZ text by a small reader of its own here and its WAVEs by Python's
wave module, the SoundFont by libinstpatch (sf2_check), which reads it, and
by FluidSynth, which plays it.

    zone_formats_test.py ZONE-FILES TESSAPHON-RENDER [SF2-CHECK]
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from test_support import missing, run_cases  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "..", "presets"))
import make_presets as tph  # noqa: E402

ZONE_FILES = RENDER = SF2_CHECK = None


def frequency(note):
    """Equal temperament, A-4 (MIDI 69) at 440 Hz."""
    return 440 * 2 ** ((note - 69) / 12)


def cents(hz, note):
    return 1200 * math.log2(hz / frequency(note))


def correlation(x, lag, n):
    a, b = x[:n], x[lag:lag + n]
    num = sum(p * q for p, q in zip(a, b))
    den = math.sqrt(sum(p * p for p in a) * sum(q * q for q in b))
    return num / den if den else 0


def peak(x, centre, half, n):
    """The lag of the largest autocorrelation within half of centre, read
    between whole lags from the parabola through the three around it."""
    lags = range(max(2, int(centre - half)), int(centre + half) + 2)
    r = {lag: correlation(x, lag, n) for lag in lags}
    best = max(r, key=r.get)
    a = r.get(best - 1, correlation(x, best - 1, n))
    c = r.get(best + 1, correlation(x, best + 1, n))
    bend = a - 2 * r[best] + c
    return best + (0.5 * (a - c) / bend if bend else 0)


def pitch_hz(x, rate, guess):
    """The fundamental of a steady stretch near guess Hz: one period found
    within a semitone, then as many as fit in 2000 values, for the
    precision a single period of a high note lacks."""
    period = peak(x, rate / guess, max(2, 0.06 * rate / guess), len(x) - 2100)
    m = max(1, int(2000 // period))
    return rate * m / peak(x, m * period, 3, len(x) - 2100)


def largest_step(x):
    return max(abs(b - a) for a, b in zip(x, x[1:]))


def read_wave(path):
    """Values of a mono 8-bit (unsigned) or 16-bit WAVE, and its rate."""
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
    if width == 1:
        values = [v - 128 for v in frames]
    else:
        values = list(struct.unpack(f"<{len(frames) // 2}h", frames))
    return values[::channels] if channels > 1 else values, rate, width


def read_sfz(path):
    """Regions of an SFZ file as dicts of opcodes: headers in angle
    brackets, `//` comments, and values that run to the next opcode or the
    line's end (so a sample path may hold spaces)."""
    regions, current = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("//", 1)[0].strip()
            for header, body in re.findall(r"<(\w+)>([^<]*)", line) or [(None, line)]:
                if header == "region":
                    current = {}
                    regions.append(current)
                elif header is not None:
                    current = None
                for name, value in re.findall(r"(\w+)=(.*?)(?=\s+\w+=|$)", body.strip()):
                    if current is not None:
                        current[name] = value
    return regions


def zone_list(out):
    """note, pitch, level of each zone as zone_files prints them."""
    return [(int(n), float(p), float(lv)) for n, p, lv in (line.split() for line in out.splitlines())]


def nearest_zone(zones, key):
    """The zone a key plays: nearest pitch, a tie to the lower."""
    best = 0
    for i, (_, pitch, _) in enumerate(zones):
        if abs(pitch - key) < abs(zones[best][1] - key):
            best = i
    return best


def midi_file(path, notes, hold=1.0, gap=0.25):
    """A format 0 MIDI file playing each note in turn at full velocity, at
    120 beats a minute (480 ticks a beat, so 960 ticks a second)."""
    def vlq(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.insert(0, 0x80 | (n & 0x7F))
            n >>= 7
        return bytes(out)

    events = b""
    for i, note in enumerate(notes):
        events += vlq(0 if i == 0 else int(gap * 960)) + bytes([0x90, note, 127])
        events += vlq(int(hold * 960)) + bytes([0x80, note, 0])
    events += vlq(480) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


class Case(unittest.TestCase):
    NOTES = [30, 36, 39, 45, 51, 57, 60, 63, 69, 75, 81, 87, 93, 100]  # played by FluidSynth
    HOLD, GAP = 1.0, 0.25

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-zones-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def zone_files(self, fmt, name, *args):
        out = os.path.join(self.dir, name)
        r = subprocess.run([ZONE_FILES, fmt, out, *map(str, args)], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return out, zone_list(r.stdout)

    def check_sfz(self, path, rate, width):
        """What any SFZ player needs of the file; the regions."""
        regions = read_sfz(path)
        self.assertTrue(regions)
        covered = [0] * 128
        for r in regions:
            for op in ("sample", "lokey", "hikey", "pitch_keycenter", "tune", "loop_mode"):
                self.assertIn(op, r)
            sample = r["sample"]
            self.assertFalse(sample.startswith("/") or "\\" in sample, sample)
            wav = os.path.join(os.path.dirname(path), *sample.split("/"))
            self.assertTrue(os.path.isfile(wav), sample)
            values, wav_rate, wav_width = read_wave(wav)
            self.assertEqual((wav_rate, wav_width), (rate, width))
            for key in range(int(r["lokey"]), int(r["hikey"]) + 1):
                covered[key] += 1
            self.assertLessEqual(abs(int(r["tune"])), 50)
            if r["loop_mode"] == "no_loop":
                continue
            self.assertEqual(r["loop_mode"], "loop_continuous")
            start, end = int(r["loop_start"]), int(r["loop_end"])  # end inclusive
            self.assertTrue(0 <= start < end < len(values), (start, end, len(values)))
            loop = values[start:end + 1]
            # Played looped the seam is one more step, no bigger than those inside.
            self.assertLessEqual(abs(loop[0] - loop[-1]), largest_step(loop), sample)
            # The tuning brings the sample's own pitch to its key.
            heard = pitch_hz((loop * (1 + 6000 // len(loop)))[:6000], rate, frequency(int(r["pitch_keycenter"])))
            self.assertLess(abs(cents(heard, int(r["pitch_keycenter"])) + int(r["tune"])), 2, sample)
        self.assertEqual(covered, [1] * 128, "each key in exactly one region")
        return regions

    def sf2_check(self, path):
        """What libinstpatch reads: the header lines, presets, instruments
        and their zones."""
        if SF2_CHECK == "-":
            self.skipTest("built without libinstpatch")
        r = subprocess.run([SF2_CHECK, path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        seen = {"preset": [], "instrument": [], "zone": []}
        for line in r.stdout.splitlines():
            key, _, rest = line.partition(" ")
            if key in seen:
                seen[key].append(rest.split())
            else:
                seen[key] = rest
        return seen

    def play(self, font, notes):
        """FluidSynth's rendering of the notes (left channel), reverb and chorus
        off so that only the samples sound, loud enough (the loudest zone
        near 3/4 of full scale) that its 16-bit rounding and dither are
        small beside the steps compared."""
        if missing(["fluidsynth"]):
            self.skipTest("fluidsynth is not installed")
        midi = os.path.join(self.dir, "notes.mid")
        out = os.path.join(self.dir, "out.wav")
        midi_file(midi, notes, self.HOLD, self.GAP)
        r = subprocess.run(["fluidsynth", "-ni", "-g", "3", "-R", "0", "-C", "0", "-F", out, "-r", "44100", font, midi],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        values, rate, _ = read_wave(out)
        self.assertEqual(rate, 44100)
        return values

    def steady_notes(self, font, notes=None):
        """Each note played (NOTES unless told): its pitch checked against
        equal temperament, its loops against clicks; the stretches
        measured."""
        played = self.play(font, notes or self.NOTES)
        stretches = []
        for i, note in enumerate(notes or self.NOTES):
            begin = int((i * (self.HOLD + self.GAP) + 0.3) * 44100)
            steady = played[begin:begin + 8192]
            hz = pitch_hz(steady, 44100, frequency(note))
            self.assertLess(abs(cents(hz, note)), 2, f"note {note}: {hz:.3f} Hz")
            # Loops are crossed many times here; a click at a seam would
            # stand out from the steps of the stretches without one. Each
            # stretch holds enough periods that its largest step does not
            # depend on where the values fall in the waveform's steepest part.
            span = max(512, 4 * round(44100 / hz))
            steps = sorted(largest_step(steady[s:s + span + 1]) for s in range(0, len(steady) - span, span))
            self.assertLess(steps[-1], 1.1 * steps[len(steps) // 2], f"note {note}")
            stretches.append(steady)
        return stretches


class Sfz(Case):
    def test_regions_cover_the_keys_and_name_tuned_seamless_waves(self):
        for rate, bits in ((44100, 16), (22050, 8)):
            with self.subTest(rate=rate, bits=bits):
                path, zones = self.zone_files("sfz", f"pad{rate}.sfz", rate, bits)
                regions = self.check_sfz(path, rate, bits // 8)
                self.assertEqual(len(regions), len(zones))
                self.assertEqual(sorted(os.listdir(os.path.join(self.dir, f"pad{rate}"))),
                                 sorted(os.path.basename(r["sample"]) for r in regions))

    def test_a_name_with_spaces_stays_one_path(self):
        path, _ = self.zone_files("sfz", "soft pad.sfz", 44100, 16, 48, 72, 12)
        regions = self.check_sfz(path, 44100, 2)
        self.assertEqual([r["sample"] for r in regions],
                         ["soft pad/soft pad-C-3.wav", "soft pad/soft pad-C-4.wav", "soft pad/soft pad-C-5.wav"])


class SoundFont(Case):
    def test_libinstpatch_reads_one_instrument_of_tuned_looped_zones(self):
        for rate in (44100, 22050):
            with self.subTest(rate=rate):
                font, zones = self.zone_files("sf2", f"pad{rate}.sf2", rate, 8)
                seen = self.sf2_check(font)
                self.assertEqual((seen["version"], seen["engine"], seen["name"]), ("2.01", "EMU8000", "zones"))
                self.assertEqual(seen["preset"], [["zones", "0", "0", "1"]])
                self.assertEqual(seen["instrument"], [["zones", str(len(zones))]])
                self.assertEqual(len(seen["zone"]), len(zones))
                next_key = 0
                for (note, pitch, _), z in zip(zones, seen["zone"]):
                    low, high, modes, root, fine, zone_rate, loop_start, loop_end, size = map(int, z)
                    self.assertEqual(low, next_key)
                    self.assertTrue(low <= note <= high, z)
                    next_key = high + 1
                    self.assertEqual((modes, zone_rate), (1, rate))
                    # Its root key with the correction is the zone's real pitch.
                    self.assertLessEqual(abs(pitch + fine / 100 - root), 0.005, z)
                    self.assertTrue(0 <= loop_start < loop_end <= size, z)
                self.assertEqual(next_key, 128)

    def test_fluidsynth_plays_each_note_in_tune_from_its_zone_without_clicks(self):
        for rate in (44100, 22050):
            with self.subTest(rate=rate):
                font, zones = self.zone_files("sf2", f"pad{rate}.sf2", rate)
                levels = [math.sqrt(sum(v * v for v in s) / len(s)) for s in self.steady_notes(font)]
                # Loudness tells the zone (each is 10% louder than the one
                # below; a high note at 22050 Hz loses a little to the
                # interpolation): each note is as loud as the zone the key
                # map gives it.
                first = zones[nearest_zone(zones, self.NOTES[0])][2]
                for note, level in zip(self.NOTES, levels):
                    want = zones[nearest_zone(zones, note)][2] / first
                    self.assertAlmostEqual(level / levels[0], want, delta=0.04 * want, msg=f"note {note}")



def tone():
    """Oscillator 2 a sine at 300 Hz (a period of 147 values: 62.37 in MIDI
    numbers), oscillator 1 a sine at 60 Hz modulating it, no slide."""
    b = tph.fresh()
    tph.frequency(b, 2, 300)
    tph.frequency(b, 1, 60)
    tph.sliding(b, False)
    return bytes(b)


class CommandLine(Case):
    def render(self, *args):
        with open(os.path.join(self.dir, "tone.tph"), "wb") as f:
            f.write(tone())
        return subprocess.run([RENDER, *args], capture_output=True, text=True, cwd=self.dir)

    def ok(self, *args):
        r = self.render(*args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def test_one_zone_sf2_plays_in_tune_across_the_keys(self):
        self.ok("--loop", "auto", "tone.tph", "tone.sf2")
        font = os.path.join(self.dir, "tone.sf2")
        seen = self.sf2_check(font)
        self.assertEqual(len(seen["zone"]), 1)
        low, high, modes, root, fine = map(int, seen["zone"][0][:5])
        self.assertEqual((low, high, modes), (0, 127, 1))
        self.assertLessEqual(abs(69 + 12 * math.log2(300 / 440) + fine / 100 - root), 0.005)
        # Within an octave: further away the one sample, played too fast
        # without a band limit, aliases, and its steps no longer repeat.
        self.steady_notes(font, [50, 55, 60, 62, 63, 67, 69, 74])

    def test_one_zone_sfz(self):
        self.ok("--loop", "auto", "--bits", "8", "tone.tph", "tone.sfz")
        regions = self.check_sfz(os.path.join(self.dir, "tone.sfz"), 44100, 1)
        self.assertEqual([r["sample"] for r in regions], ["tone/tone-D-4.wav"])

    def test_zones_sf2_plays_each_note_from_its_zone_in_tune(self):
        self.ok("--zones", "C-2:C-7/6", "--loop", "auto", "tone.tph", "tone.sf2")
        font = os.path.join(self.dir, "tone.sf2")
        seen = self.sf2_check(font)
        notes = list(range(36, 97, 6))
        self.assertEqual(len(seen["zone"]), len(notes))
        next_key = 0
        for note, z in zip(notes, seen["zone"]):
            low, high, modes, root, fine = map(int, z[:5])
            self.assertEqual((low, modes), (next_key, 1))
            self.assertTrue(low <= note <= high, z)
            next_key = high + 1
            # Each zone sounds near its note (a whole number of values a
            # period is up to 40 cents from a high one); the correction says
            # how near.
            self.assertLess(abs(root - fine / 100 - note), 0.5, z)
        self.assertEqual(next_key, 128)
        self.steady_notes(font)

    def test_zones_sfz_with_and_without_loops(self):
        for loop in ("auto", "off"):
            with self.subTest(loop=loop):
                self.ok("--zones", "C-2:C-7/6", "--loop", loop, "tone.tph", f"tone-{loop}.sfz")
                regions = self.check_sfz(os.path.join(self.dir, f"tone-{loop}.sfz"), 44100, 2)
                self.assertEqual([r["sample"] for r in regions],
                                 [f"tone-{loop}/tone-{loop}-{n}.wav" for n in
                                  ("C-2", "Fs2", "C-3", "Fs3", "C-4", "Fs4", "C-5", "Fs5", "C-6", "Fs6", "C-7")])
                self.assertEqual({r["loop_mode"] for r in regions},
                                 {"loop_continuous" if loop == "auto" else "no_loop"})

    def test_sfz_cannot_go_to_standard_output(self):
        # A usage error, found before anything renders.
        r = self.render("--format", "sfz", "tone.tph", "-")
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot go to standard output", r.stderr)
        self.assertEqual(r.stdout, "")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    ZONE_FILES, RENDER = sys.argv[1], sys.argv[2]
    SF2_CHECK = sys.argv[3] if len(sys.argv) == 4 else "-"
    sys.exit(run_cases())
