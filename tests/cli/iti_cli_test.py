#!/usr/bin/env python3
"""tessaphon-render's Impulse Tracker instruments played by libopenmpt: each
.iti is put into a small IT module (header, the instrument, its samples, a
pattern holding one note) and it_check renders it. Notes across the keyboard
sound within 2 cents of equal temperament (A-4 = 440 Hz) and the loop's
seam is no rougher than the loop itself.

    iti_cli_test.py TESSAPHON-RENDER IT_CHECK|-
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

from test_support import own_folder, played, tone, write_instrument

RENDER = IT_CHECK = None
INSTRUMENT_BYTES, SAMPLE_HEADER_BYTES = 554, 80


def run(*args):
    return subprocess.run([RENDER, *args], capture_output=True, text=True)


def samples_of(iti):
    """(header, data) of each sample, as the file's pointers give them."""
    out = []
    for i in range(iti[0x1E]):
        h = bytearray(iti[INSTRUMENT_BYTES + SAMPLE_HEADER_BYTES * i:][:SAMPLE_HEADER_BYTES])
        assert h[:4] == b"IMPS", h[:4]
        length, pointer = struct.unpack_from("<I", h, 0x30)[0], struct.unpack_from("<I", h, 0x48)[0]
        width = 2 if h[0x12] & 0x02 else 1
        data = iti[pointer:pointer + length * width]
        assert len(data) == length * width, "sample data past the end of the file"
        out.append((h, data))
    return out


def module_around(iti, note, rows=64):
    """An IT module that plays `note` (0-119, 60 = middle C) with the
    instrument on its first row and holds it."""
    samples = samples_of(iti)
    orders = bytes([0, 255])
    header = bytearray(0xC0)
    header[0:4] = b"IMPM"
    header[4:4 + 9] = b"iti check"
    struct.pack_into("<BBHHHHHHHH", header, 0x1E, 4, 16, len(orders), 1, len(samples), 1, 0x0214, 0x0214,
                     0x0C, 0)  # instruments, linear slides
    header[0x30:0x36] = bytes([128, 48, 6, 125, 128, 0])  # volumes, speed, tempo, separation
    header[0x40:0x80] = bytes([32] + [32 | 128] * 63)     # one channel on, centred
    header[0x80:0xC0] = bytes([64] * 64)
    offsets_at = len(header) + len(orders)
    instrument_at = offsets_at + 4 * (2 + len(samples))
    sample_headers_at = instrument_at + INSTRUMENT_BYTES
    pattern_at = sample_headers_at + SAMPLE_HEADER_BYTES * len(samples)
    packed = bytes([0x81, 0x03, note, 1, 0]) + bytes(rows - 1)
    pattern = struct.pack("<HH4x", len(packed), rows) + packed
    data_at = pattern_at + len(pattern)
    headers, data = b"", b""
    for h, d in samples:
        struct.pack_into("<I", h, 0x48, data_at + len(data))
        headers += bytes(h)
        data += d
    offsets = struct.pack(f"<{len(samples) + 2}I", instrument_at,
                          *[sample_headers_at + SAMPLE_HEADER_BYTES * i for i in range(len(samples))], pattern_at)
    return bytes(header) + orders + offsets + iti[:INSTRUMENT_BYTES] + headers + pattern + data


def measure_hz(x, near, periods=16):
    """The pitch of a steady tone near `near` Hz in 44100 Hz values: the lag
    of 16 periods at which it best repeats (within 3 %), refined between
    lags."""
    lag = periods * 44100 / near
    lo, hi = int(lag * 0.97), int(lag * 1.03) + 1
    span = len(x) - hi - 1
    diff = {l: sum((x[i] - x[i + l]) ** 2 for i in range(span)) for l in range(lo, hi + 1)}
    at = min(diff, key=diff.get)
    shift = 0.0
    if lo < at < hi:
        a, b, c = diff[at - 1], diff[at], diff[at + 1]
        if a - 2 * b + c > 0:
            shift = 0.5 * (a - c) / (a - 2 * b + c)
    return periods * 44100 / (at + shift)


def equal_tempered(note):
    return 440.0 * 2 ** ((note - 69) / 12)


class ItiInLibopenmpt(unittest.TestCase):
    def setUp(self):
        if IT_CHECK == "-":
            self.skipTest("built without libopenmpt")
        self.dir = own_folder(self, "tph-iti-")
        write_instrument(self.path("tone.tph"), tone(300))

    def path(self, name):
        return os.path.join(self.dir, name)

    def play(self, iti, note, seconds, *requests):
        module = self.path(f"note-{note}.it")
        with open(module, "wb") as f:
            f.write(module_around(iti, note))
        answers = played(self, IT_CHECK, module, seconds, *requests)
        if os.environ.get("TPH_SHOW"):
            print(note, answers)
        return answers

    def render(self, name, *options):
        r = run(*options, "--tune", "auto", "--loop", "auto", self.path("tone.tph"), self.path(name))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_notes_across_the_keyboard_are_in_tune(self):
        for bits, rate in (("16", "44100"), ("8", "22050")):
            with self.subTest(bits=bits, rate=rate):
                iti = self.render(f"in-tune-{bits}.iti", "--bits", bits, "--rate", rate)
                self.assertEqual(iti[:4], b"IMPI")
                for note in (36, 48, 60, 69, 81, 93):
                    hz = self.play(iti, note, 1.2, "--hz", equal_tempered(note), 0.3, 1.1)[0]
                    cents = 1200 * math.log2(hz / equal_tempered(note))
                    self.assertLess(abs(cents), 2, f"note {note}: {hz:.3f} Hz, {cents:+.2f} cents")

    def test_the_loop_seam_is_no_rougher_than_the_loop(self):
        iti = self.render("loop.iti", "--length", "0.3")
        (h, _), = samples_of(iti)
        length, start, end, c5 = struct.unpack_from("<IIII", h, 0x30)
        self.assertTrue(h[0x12] & 0x10, "no loop")
        self.assertEqual(end, length)
        for note in (48, 60, 72):
            rate = c5 * 2 ** ((note - 60) / 12)
            first_end, loop = length / rate, (end - start) / rate
            margin = 0.005
            # The first pass through the loop, then the seams of five more.
            inside, seams = self.play(iti, note, first_end + 6 * loop + 0.1,
                                      "--step", start / rate + margin, first_end - margin,
                                      "--step", first_end - margin, first_end + 5 * loop)
            self.assertGreater(inside, 0)
            self.assertLessEqual(seams, inside * 1.02, f"note {note}: the seam jumps {seams} against {inside}")

    def test_zones_play_each_note_from_its_own_sample_in_tune(self):
        iti = self.render("zones.iti", "--zones", "C-2:C-7/12")
        self.assertEqual(iti[0x1E], 6)
        samples = samples_of(iti)
        keyboard = iti[0x40:0x40 + 240]
        for note in (30, 36, 47, 60, 65, 84, 95, 100):
            with self.subTest(note=note):
                self.assertEqual(keyboard[2 * note], note)
                zone = keyboard[2 * note + 1]
                # The zone whose note is nearest, ties to the lower: C-2 is MIDI 36.
                nearest = min(range(6), key=lambda z: (abs(36 + 12 * z - note), z))
                self.assertEqual(zone, nearest + 1)
                self.assertTrue(samples[zone - 1][1])
                hz = self.play(iti, note, 1.2, "--hz", equal_tempered(note), 0.3, 1.1)[0]
                cents = 1200 * math.log2(hz / equal_tempered(note))
                self.assertLess(abs(cents), 2, f"note {note}: {hz:.3f} Hz, {cents:+.2f} cents")

    def test_99_zones_fit_and_100_are_refused_before_anything_is_written(self):
        iti = self.render("most.iti", "--zones", "C-1:D-9/1", "--length", "0.1")
        self.assertEqual(iti[0x1E], 99)
        self.assertEqual(len(samples_of(iti)), 99)
        r = run("--zones", "C-1:D#9/1", self.path("tone.tph"), self.path("too-many.iti"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("99", r.stderr)
        self.assertFalse(os.path.exists(self.path("too-many.iti")))

    def test_the_instrument_has_no_more_than_its_header_samples_and_data(self):
        iti = self.render("size.iti", "--length", "0.2")
        (h, data), = samples_of(iti)
        self.assertEqual(len(iti), INSTRUMENT_BYTES + SAMPLE_HEADER_BYTES + len(data))


class ItiInSchismTracker(unittest.TestCase):
    """Schism Tracker, an Impulse Tracker of its own, writes the module it
    plays to a WAVE file without a window."""

    def test_a4_plays_at_440_hz(self):
        if not shutil.which("schismtracker"):
            self.skipTest("schismtracker not installed")
        d = tempfile.mkdtemp(prefix="tph-iti-schism-")
        try:
            write_instrument(os.path.join(d, "tone.tph"), tone(300))
            iti = os.path.join(d, "tone.iti")
            r = run("--tune", "auto", "--loop", "auto", os.path.join(d, "tone.tph"), iti)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(iti, "rb") as f:
                module = module_around(f.read(), 69, rows=32)
            with open(os.path.join(d, "a4.it"), "wb") as f:
                f.write(module)
            # Its settings go to a home of the test's own.
            env = dict(os.environ, HOME=d, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
            out = os.path.join(d, "a4.wav")
            s = subprocess.run(["schismtracker", "--diskwrite=" + out, os.path.join(d, "a4.it")],
                               capture_output=True, text=True, env=env, timeout=120)
            self.assertEqual(s.returncode, 0, s.stdout + s.stderr)
            with wave.open(out, "rb") as w:
                self.assertEqual((w.getframerate(), w.getnchannels(), w.getsampwidth()), (44100, 1, 2))
                frames = w.readframes(w.getnframes())
            x = struct.unpack(f"<{len(frames) // 2}h", frames)
            steady = x[int(0.3 * 44100):int(0.3 * 44100) + 6000]
            self.assertGreater(max(map(abs, steady)), 1000)
            hz = measure_hz(steady, 440)
            self.assertLess(abs(1200 * math.log2(hz / 440)), 2, f"{hz:.3f} Hz")
        finally:
            shutil.rmtree(d)


class ItiOptions(unittest.TestCase):
    def test_the_format_is_named_in_help_and_by_the_extension(self):
        r = run("--help")
        self.assertIn("iti", r.stdout)
        d = tempfile.mkdtemp(prefix="tph-iti-")
        try:
            for args, name in (([], "a.ITI"), (["--format", "iti"], "b.out")):
                out = os.path.join(d, name)
                r = run(*args, "--length", "0.1", out)
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(4), b"IMPI")
        finally:
            shutil.rmtree(d)


if __name__ == "__main__":
    RENDER = os.path.abspath(sys.argv[1])
    IT_CHECK = sys.argv[2] if sys.argv[2] == "-" else os.path.abspath(sys.argv[2])
    del sys.argv[1:]
    unittest.main()
