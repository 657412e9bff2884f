#!/usr/bin/env python3
"""tessaphon-render --random: the same seed gives the same files, each
instrument is audible on its own rendering (read with Python's wave module),
and bad seeds or counts are usage errors.

    random_cli_test.py TESSAPHON-RENDER
"""
import array
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

from test_support import folder_files

RENDER = None
AUDIBLE = 1037  # -30 dBFS of 32768


def run(*args):
    return subprocess.run([RENDER, *args], capture_output=True)


def peak_and_length(path):
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        rate = w.getframerate()
    values = array.array("h", frames)
    if sys.byteorder != "little":
        values.byteswap()
    return max(abs(v) for v in values), len(values) / rate


class RandomInstruments(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-random-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def render(self, name, *args):
        out = os.path.join(self.dir, name)
        os.mkdir(out)
        r = run(*args, "--output-dir", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        return out

    def test_same_seed_same_bytes_and_each_audible(self):
        a = folder_files(self.render("a", "--random", "7:3"))
        b = folder_files(self.render("b", "--random=7:3"))
        names = [f"random-7-{k}.{ext}" for k in (1, 2, 3) for ext in ("tph", "wav")]
        self.assertEqual(sorted(a), sorted(names))
        self.assertEqual(a, b)
        for k in (1, 2, 3):
            self.assertEqual(len(a[f"random-7-{k}.tph"]), 456)
            peak, seconds = peak_and_length(os.path.join(self.dir, "a", f"random-7-{k}.wav"))
            self.assertGreaterEqual(peak, AUDIBLE, k)
            self.assertTrue(0.5 <= seconds <= 3.01, seconds)
        # Different instruments, and instrument K is the one of seed SEED+K-1.
        self.assertNotEqual(a["random-7-1.tph"], a["random-7-2.tph"])
        c = folder_files(self.render("c", "--random", "8"))
        self.assertEqual(c["random-8-1.tph"], a["random-7-2.tph"])

    def test_format_and_the_largest_seeds(self):
        out = self.render("x", "--random", "18446744073709551614:2", "--format", "raw")
        self.assertEqual(sorted(os.listdir(out)),
                         ["random-18446744073709551614-1.raw", "random-18446744073709551614-1.tph",
                          "random-18446744073709551614-2.raw", "random-18446744073709551614-2.tph"])
        y = folder_files(self.render("y", "--random", "18446744073709551615"))
        self.assertEqual(y["random-18446744073709551615-1.tph"], folder_files(out)["random-18446744073709551614-2.tph"])

    def test_bad_seeds_and_counts_are_usage_errors(self):
        for value in ["", "x", "-1", "+3", "7:", ":3", "7:0", "7:1001", "7:-2", "7:3:4", "1.5",
                      "18446744073709551616", "7:99999999999999999999999",
                      # Seeds past the last one do not wrap around to 0.
                      "18446744073709551615:2", "18446744073709551000:1000"]:
            r = run("--random", value, "--output-dir", self.dir)
            self.assertEqual(r.returncode, 2, value)
            self.assertIn(b"--random", r.stderr, value)
        self.assertEqual(run("--random", "7").returncode, 2)  # no folder
        self.assertEqual(run("--random", "7", "--output-dir", self.dir, "x.tph").returncode, 2)
        # Options the instruments cannot take: found before any is written.
        self.assertEqual(run("--random", "7:3", "--format", "raw", "--loop", "auto", "--output-dir", self.dir).returncode, 2)
        self.assertEqual(run("--random", "7:3", "--loop", "0:1000000", "--output-dir", self.dir).returncode, 2)
        self.assertEqual(os.listdir(self.dir), [])

    def test_a_missing_folder_is_made(self):
        out = os.path.join(self.dir, "missing", "deeper")
        r = run("--random", "7", "--output-dir", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(out)), ["random-7-1.tph", "random-7-1.wav"])


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
