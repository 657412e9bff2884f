#!/usr/bin/env python3
"""tessaphon-render --zones: multi-sample XI instruments put into a small XM
module (header, a pattern holding one note, the instrument) and played by
libopenmpt (it_check) and by libxmp (xm_check). Notes across the range sound
in tune (A-4 = 440 Hz), each zone's loop seam is no rougher than its loop;
and the options' errors.

    zones_cli_test.py TESSAPHON-RENDER IT_CHECK|- XM_CHECK|-
"""
import json
import math
import os
import struct
import subprocess
import sys
import unittest

from test_support import own_folder, played, tone, write_instrument

RENDER = IT_CHECK = XM_CHECK = None
XI_INSTRUMENT, XI_SAMPLE = 298, 40


def run(*args):
    return subprocess.run([RENDER, *args], capture_output=True, text=True)


def xi_samples(xi):
    """(length, loop start, loop length in values, relative note, finetune) of each sample."""
    out = []
    for i in range(struct.unpack_from("<H", xi, 296)[0]):
        h = xi[XI_INSTRUMENT + XI_SAMPLE * i:][:XI_SAMPLE]
        width = 2 if h[14] & 0x10 else 1
        length, start, loop = (v // width for v in struct.unpack_from("<III", h, 0))
        finetune, relative = struct.unpack_from("<b", h, 13)[0], struct.unpack_from("<b", h, 16)[0]
        out.append((length, start, loop, relative, finetune))
    return out


def module_around(xi, key, rows=96):
    """An XM module (linear frequencies, speed 6 at 125 BPM: 1.92 s for 96
    rows) playing MIDI `key` with the XI's instrument on its first row and
    holding it. The XI's instrument part is the XM's but for its first bytes."""
    n = struct.unpack_from("<H", xi, 296)[0]
    header = bytearray(336)
    header[0:17] = b"Extended Module: "
    header[17:25] = b"xi zones"
    header[37] = 0x1A
    header[38:46] = b"zonetest"
    struct.pack_into("<HIHHHHHHHH", header, 58, 0x0104, 276, 1, 0, 2, 1, 1, 1, 6, 125)
    cells = bytes([key - 11, 1, 0, 0, 0]) + b"\x80" + b"\x80\x80" * (rows - 1)
    pattern = struct.pack("<IBHH", 9, 0, rows, len(cells)) + cells
    instrument = struct.pack("<I22sBHI", 263, xi[21:43], 0, n, XI_SAMPLE) + xi[66:296]
    return bytes(header) + pattern + instrument + xi[XI_INSTRUMENT:]


def equal_tempered(key):
    return 440.0 * 2 ** ((key - 69) / 12)


class Players:
    """Both players, each asked the same."""

    def setUp(self):
        self.players = [p for p in (IT_CHECK, XM_CHECK) if p != "-"]
        if not self.players:
            self.skipTest("built without libopenmpt and libxmp")
        self.dir = own_folder(self, "tph-zones-")
        write_instrument(self.path("tone.tph"), tone(300))

    def path(self, name):
        return os.path.join(self.dir, name)

    def render(self, name, *options):
        r = run(*options, self.path("tone.tph"), self.path(name))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path(name), "rb") as f:
            return f.read()

    def play(self, player, xi, key, seconds, *requests):
        module = self.path(f"key-{key}.xm")
        with open(module, "wb") as f:
            f.write(module_around(xi, key))
        return played(self, player, module, seconds, *requests)


class ZonesPlayed(Players, unittest.TestCase):
    def test_keys_across_the_range_are_in_tune(self):
        for bits, rate in (("16", "44100"), ("8", "22050")):
            xi = self.render(f"tune-{bits}.xi", "--zones", "C-2:C-7/12", "--loop", "auto", "--bits", bits,
                             "--rate", rate)
            self.assertEqual(len(xi_samples(xi)), 6)
            for player in self.players:
                for key in (24, 36, 41, 47, 55, 60, 69, 77, 84, 90, 96, 100):
                    with self.subTest(bits=bits, player=os.path.basename(player), key=key):
                        hz = self.play(player, xi, key, 1.0, "--hz", equal_tempered(key), 0.3, 0.95)[0]
                        cents = 1200 * math.log2(hz / equal_tempered(key))
                        # libopenmpt hears the XM finetune in 1/16 semitone
                        # (6.25 cents), libxmp in 1/128: each zone sounds on
                        # a 1/16, so both are in tune.
                        self.assertLess(abs(cents), 2.0, f"{hz:.3f} Hz, {cents:+.2f} cents")

    def test_each_zones_loop_seam_is_no_rougher_than_the_loop(self):
        xi = self.render("seam.xi", "--zones", "C-3,C-5,C-7", "--loop", "auto", "--length", "0.3")
        for (length, start, loop, relative, finetune), key in zip(xi_samples(xi), (48, 72, 96)):
            self.assertEqual(start + loop, length)
            # XM note 49 (C-4) with relative note 0 and finetune 0 plays at 8363 Hz.
            rate = 8363 * 2 ** ((key - 60 + relative + finetune / 128) / 12)
            first_end, period = length / rate, loop / rate
            margin = 0.005
            for player in self.players:
                with self.subTest(player=os.path.basename(player), key=key):
                    inside, seams = self.play(player, xi, key, first_end + 6 * period + 0.1,
                                              "--step", start / rate + margin, first_end - margin,
                                              "--step", first_end - margin, first_end + 5 * period)
                    self.assertGreater(inside, 0)
                    self.assertLessEqual(seams, inside * 1.02, f"the seam jumps {seams} against {inside}")


class ZoneOptions(unittest.TestCase):
    def setUp(self):
        self.dir = own_folder(self, "tph-zones-")

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_what_cannot_hold_zones_is_a_usage_error_before_anything_is_written(self):
        cases = [
            (["--zones", "C-2:C-7", self.path("a.wav")], "--zones: a .wav file holds one sample"),
            (["--zones", "C-2:C-7", "--format", "raw", self.path("a.xi")], "--zones: a .raw file holds one sample"),
            (["--zones", "C-0:G-9/3", self.path("a.xi")], "39 zones, but 16 is the .xi format's limit"),
            (["--zones", "C-7:C-2", self.path("a.xi")], "bad --zones value 'C-7:C-2'"),
            (["--zones", "C-2:C-7/25", self.path("a.xi")], "bad --zones value"),
            (["--zones", "C-2,,C-3", self.path("a.xi")], "bad --zones value"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(text, r.stderr)
                self.assertEqual(os.listdir(self.dir), [])

    def test_a_refused_zone_is_told_and_the_others_are_written(self):
        write_instrument(self.path("high.tph"), tone(440, modulator=4000))
        r = run("--zones", "C-4,C-6,C-8,G-9", self.path("high.tph"), self.path("high.xi"))
        self.assertEqual(r.returncode, 1, r.stderr)
        lines = r.stderr.splitlines()
        self.assertEqual(len(lines), 2, r.stderr)
        self.assertIn("high.xi: zone C-8: oscillator 1's frequency would be 38054.63 Hz, above 32000", lines[0])
        self.assertIn("high.xi: zone G-9: oscillator 1's", lines[1])
        with open(self.path("high.xi"), "rb") as f:
            self.assertEqual(len(xi_samples(f.read())), 2)

    def test_the_same_files_for_any_jobs_and_in_a_batch(self):
        options = ["--zones", "C-2:C-7/12", "--loop", "auto", "--length", "0.3"]
        write_instrument(self.path("tone.tph"), tone(300))
        files = []
        for jobs in ("1", "7"):
            out = self.path(f"tone-{jobs}.xi")
            r = run(*options, "--jobs", jobs, self.path("tone.tph"), out)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as f:
                files.append(f.read())
        self.assertEqual(files[0], files[1])
        os.mkdir(self.path("batch"))
        r = run(*options, "--format", "xi", "--output-dir", self.path("batch"), self.path("tone.tph"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("batch/tone.xi"), "rb") as f:
            self.assertEqual(f.read(), files[0])
        # --random instruments mostly slide, so without a loop.
        r = run("--zones", "C-3:C-5/12", "--format", "xi", "--length", "0.2", "--random", "5:3",
                "--output-dir", self.path("random"))
        for k in (1, 2, 3):
            name = self.path(f"random/random-{5 + k - 1}-{k}.xi")
            if os.path.exists(name):
                with open(name, "rb") as f:
                    self.assertEqual(len(xi_samples(f.read())), 3)
        self.assertTrue(any(n.endswith(".xi") for n in os.listdir(self.path("random"))), r.stderr)

    def test_the_manifest_tells_of_the_zone_at_the_instruments_pitch(self):
        write_instrument(self.path("tone.tph"), tone(300))  # D-4
        r = run("--zones", "C-3:C-5/12", "--loop", "auto", "--manifest", self.path("m.jsonl"), self.path("tone.tph"),
                self.path("tone.xi"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("m.jsonl")) as f:
            entry = json.loads(f.readline())
        with open(self.path("tone.xi"), "rb") as f:
            length, start, loop, _, _ = xi_samples(f.read())[1]
        self.assertEqual(entry["pitch"]["note"], "C-4")
        self.assertEqual(entry["length"], length)
        self.assertEqual(entry["loop"], {"start": start, "end": start + loop})
        # Each zone's own rate (an XI zone may be moved onto a finetune step)
        # and the line's: that of its zone.
        rates = [z["rate"] for z in entry["zones"]]
        self.assertTrue(all(abs(rate - 44100) <= 80 for rate in rates), rates)
        self.assertEqual(entry["rate"], rates[1])
        self.assertAlmostEqual(entry["seconds"], length / entry["rate"])

    def test_help_tells_of_zones(self):
        r = run("--help")
        self.assertIn("--zones LOW:HIGH[/STEP]", r.stdout)
        self.assertIn("sf2 (SoundFont 2)", r.stdout)


if __name__ == "__main__":
    RENDER, IT_CHECK, XM_CHECK = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
