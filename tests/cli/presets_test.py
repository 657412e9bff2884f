#!/usr/bin/env python3
"""The example instruments: the committed files are what make_presets.py
writes, each renders to an audible sample, identically on every run.

    presets_test.py TESSAPHON-RENDER PRESETS-FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave
import struct

RENDER = PRESETS = None


class Presets(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-presets-")
        sys.path.insert(0, PRESETS)
        import make_presets
        self.make = make_presets

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_committed_files_are_up_to_date(self):
        self.make.main(["make_presets.py", self.dir])
        for name in self.make.PRESETS:
            with self.subTest(preset=name):
                with open(os.path.join(PRESETS, name + ".tph"), "rb") as a, \
                        open(os.path.join(self.dir, name + ".tph"), "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def test_each_renders_audibly_and_identically(self):
        for name in self.make.PRESETS:
            with self.subTest(preset=name):
                src = os.path.join(PRESETS, name + ".tph")
                outs = []
                for run in range(2):
                    out = os.path.join(self.dir, f"{name}{run}.wav")
                    r = subprocess.run([RENDER, src, out], capture_output=True)
                    self.assertEqual(r.returncode, 0, r.stderr.decode())
                    self.assertEqual(r.stderr, b"")
                    with open(out, "rb") as f:
                        outs.append(f.read())
                self.assertEqual(outs[0], outs[1])
                with wave.open(os.path.join(self.dir, f"{name}0.wav")) as w:
                    data = w.readframes(w.getnframes())
                v = struct.unpack("<%dh" % (len(data) // 2), data)
                peak = max(abs(x) for x in v)
                rms = (sum(x * x for x in v) / len(v)) ** 0.5
                self.assertGreater(peak, 3000)
                self.assertGreater(rms, 1000)
                stat = subprocess.run(["sox", os.path.join(self.dir, f"{name}0.wav"), "-n", "stat"],
                                      capture_output=True, text=True).stderr
                self.assertNotIn("Maximum amplitude:     0.000000", stat)


if __name__ == "__main__":
    RENDER, PRESETS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"])
