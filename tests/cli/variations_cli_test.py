#!/usr/bin/env python3
"""tessaphon-render --variations: numbered takes of one instrument, the same
for the same seed, each its own and as loud as the instrument (read with
Python's wave module); bad counts and seeds are usage errors.

    variations_cli_test.py TESSAPHON-RENDER
"""
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

from test_support import folder_files, tone, write_instrument

RENDER = None


def run(*args):
    return subprocess.run([RENDER, *args], capture_output=True)


def peak(path):
    with wave.open(path, "rb") as w:
        values = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        values.byteswap()
    return max(abs(v) for v in values)


class Variations(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-variations-")
        self.tph = self.path("tone.tph")
        write_instrument(self.tph, tone(300))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def render(self, folder, *args):
        os.makedirs(self.path(folder), exist_ok=True)
        r = run(*args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return folder_files(self.path(folder))

    def test_the_same_seed_gives_the_same_takes_each_different_and_as_loud(self):
        a = self.render("a", "--variations", "4", "--seed", "90", self.tph, self.path("a", "tone.wav"))
        b = self.render("b", "--variations=4", "--seed=90", "--jobs", "1", self.tph, self.path("b", "tone.wav"))
        self.assertEqual(sorted(a), [f"tone-0{k}.wav" for k in (1, 2, 3, 4)])
        self.assertEqual(a, b)
        self.assertEqual(len(set(a.values())), 4)
        base = self.path("tone.wav")
        self.assertEqual(run(self.tph, base).returncode, 0)
        with open(base, "rb") as f:
            self.assertNotIn(f.read(), a.values())
        for name in a:
            change = 20 * math.log10(peak(self.path("a", name)) / peak(base))
            self.assertLessEqual(abs(change), 1.0, f"{name}: {change:+.2f} dB")
        # Variation K has seed SEED+K-1: the next seed's first is this one's second.
        c = self.render("c", "--variations", "2", "--seed", "91", self.tph, self.path("c", "tone.wav"))
        self.assertEqual(c["tone-01.wav"], a["tone-02.wav"])
        d = self.render("d", "--variations", "2", "--seed", "7", self.tph, self.path("d", "tone.wav"))
        self.assertNotEqual(d["tone-01.wav"], a["tone-01.wav"])

    def test_formats_counts_and_the_default_seed(self):
        x = self.render("x", "--variations", "100", "--format", "raw", "--length", "0.05", self.path("x", "t"))
        self.assertEqual(sorted(x), [f"t-{k:03}" for k in range(1, 101)])
        self.assertTrue(all(len(v) == 2 * 2206 for v in x.values()))
        y = self.render("y", "--variations", "2", "--seed", "1", self.path("y", "fresh.iti"))
        z = self.render("z", "--variations", "2", self.path("z", "fresh.iti"))
        self.assertEqual(sorted(z), ["fresh-01.iti", "fresh-02.iti"])
        self.assertEqual(y["fresh-01.iti"][:4], b"IMPI")
        self.assertEqual({k.replace("y", "z"): v for k, v in y.items()}, z)

    def test_an_sfz_output_is_one_round_robin_of_every_take(self):
        os.mkdir(self.path("rr"))
        out = self.path("rr", "tone.sfz")
        r = run("--variations", "3", "--seed", "90", "--loop", "auto", self.tph, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out) as f:
            regions = [dict(w.split("=", 1) for w in line.split()[1:])
                       for line in f if line.startswith("<region>")]
        self.assertEqual(len(regions), 3)
        self.assertEqual([r["seq_position"] for r in regions], ["1", "2", "3"])
        self.assertTrue(all(r["seq_length"] == "3" and r["lokey"] == "0" and r["hikey"] == "127" for r in regions))
        # Each take is the one the numbered files hold (the WAVE of its zone,
        # looped and tuned as a zone is).
        takes = []
        for r in regions:
            with wave.open(os.path.join(self.path("rr"), r["sample"]), "rb") as w:
                takes.append(w.readframes(w.getnframes()))
        self.assertEqual(len(set(takes)), 3)
        self.assertEqual(sorted(os.listdir(self.path("rr", "tone"))),
                         sorted(os.path.basename(r["sample"]) for r in regions))

    def test_an_output_that_is_the_instrument_is_not_written_over(self):
        shutil.copy(self.tph, self.path("take-01.wav"))
        r = run("--variations", "2", self.path("take-01.wav"), self.path("take.wav"))
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"is the input file", r.stderr)
        with open(self.path("take-01.wav"), "rb") as f, open(self.tph, "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertTrue(os.path.exists(self.path("take-02.wav")))

    def test_a_missing_folder_is_made_or_one_message_says_why_not_before_rendering(self):
        for output, written in (("wav", ["tone-01.wav", "tone-02.wav"]), ("sfz", ["tone", "tone.sfz"])):
            with self.subTest(output=output):
                out = self.path(output, "deeper", "tone." + output)
                r = run("--variations", "2", self.tph, out, "--manifest", self.path(output, "deeper", "m.jsonl"))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(sorted(os.listdir(self.path(output, "deeper"))), sorted(written + ["m.jsonl"]))
        with open(self.path("file"), "wb"):
            pass
        for folder in ("file", os.path.join("file", "sub")):
            for output in ("tone.wav", "tone.sfz"):
                with self.subTest(folder=folder, output=output):
                    r = run("--variations", "3", self.tph, self.path(folder, output))
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(), f"tessaphon-render: {self.path(folder)}: "
                                     "the output folder cannot be made: Not a directory\n")
        self.assertEqual(os.path.getsize(self.path("file")), 0)

    def test_usage_errors_write_nothing(self):
        out = self.path("u", "v.wav")
        os.mkdir(self.path("u"))
        for args in (["--variations", "1"], ["--variations", "129"], ["--variations", "x"], ["--variations", ""],
                     ["--variations", "2", "--seed", "-1"], ["--variations", "2", "--seed", "18446744073709551616"],
                     ["--seed", "3"], ["--variations", "2", "--random", "1", "--output-dir", self.path("u")],
                     ["--variations", "2", "--output-dir", self.path("u"), self.tph]):
            r = run(*args, out)
            self.assertEqual(r.returncode, 2, args)
            self.assertIn(b"Usage:", r.stderr, args)
        self.assertEqual(run("--variations", "2", self.tph, "-").returncode, 2)
        self.assertEqual(os.listdir(self.path("u")), [])
        r = run("--help")
        self.assertIn(b"--variations N", r.stdout)
        self.assertIn(b"SEED+K-1", r.stdout)


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
