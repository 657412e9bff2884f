#!/usr/bin/env python3
"""The example instruments and the library by kind: the committed files are
what make_presets.py writes, each renders to an audible sample, identically
on every run; the library's presets do not clip (unless named distorted) and
its sustained ones loop seamlessly.

    presets_test.py TESSAPHON-RENDER PRESETS-FOLDER
"""
import os
import shlex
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
        self.assertEqual(tph_files(PRESETS), tph_files(self.dir))
        for name in tph_files(self.dir):
            with self.subTest(preset=name):
                with open(os.path.join(PRESETS, name), "rb") as a, \
                        open(os.path.join(self.dir, name), "rb") as b:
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

    def render(self, path, *options):
        out = os.path.join(self.dir, os.path.basename(path) + ".wav")
        r = subprocess.run([RENDER, *options, os.path.join(PRESETS, path + ".tph"), out],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return read_wave(out)

    def test_library_is_audible_and_clips_only_when_named_distorted(self):
        kinds = {path.split("/")[0] for path, _, _ in self.make.LIBRARY}
        self.assertEqual(kinds, {"bass", "lead", "pad", "organ", "pluck", "bell", "percussion", "effect"})
        for path, _, _ in self.make.LIBRARY:
            with self.subTest(preset=path):
                v, _ = self.render(path)
                peak = max(abs(x) for x in v)
                self.assertGreater(peak, 16000)      # within 6 dB of full scale
                self.assertLess(peak, 32767)
                level = clamp_level(os.path.join(PRESETS, path + ".tph"))
                clipped = sum(1 for x in v if abs(x) == level)
                if "distorted" not in path:
                    self.assertLessEqual(clipped, len(v) // 1000)

    def test_sustained_presets_loop_seamlessly(self):
        sustained = [path for path, _, held in self.make.LIBRARY if held]
        self.assertGreaterEqual(3 * len(sustained), len(self.make.LIBRARY))
        for path in sustained:
            with self.subTest(preset=path):
                v, loop = self.render(path, "--loop", "auto")
                self.assertIsNotNone(loop)
                start, end = loop                  # end is the loop's last value
                body = v[start:end + 1]
                self.assertGreater(max(abs(x) for x in body), 8000)
                inside = max(abs(b - a) for a, b in zip(body, body[1:]))
                self.assertLessEqual(abs(v[start] - v[end]), inside)

    def test_readme_examples_run(self):
        """Every tessaphon-render example of the README works as written, on
        the presets it names (the one piped into a player excepted)."""
        with open(os.path.join(PRESETS, "..", "README.md")) as f:
            examples = [line.split("#")[0].strip() for line in f
                        if line.startswith("build/bin/tessaphon-render ")]
        examples = [e for e in examples if "|" not in e]
        self.assertGreaterEqual(len(examples), 5)
        os.symlink(PRESETS, os.path.join(self.dir, "presets"))
        for example in examples:
            with self.subTest(example=example):
                command = example.replace("build/bin/tessaphon-render", shlex.quote(RENDER), 1)
                r = subprocess.run(["bash", "-c", command], cwd=self.dir, capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stderr)


def tph_files(folder):
    found = set()
    for root, _, files in os.walk(folder):
        found |= {os.path.relpath(os.path.join(root, f), folder) for f in files if f.endswith(".tph")}
    return found


def real48(b):
    if b[0] == 0:
        return 0.0
    value = 2.0 ** (b[0] - 129) * (1 + (int.from_bytes(b[1:6], "little") & (2 ** 39 - 1)) / 2 ** 39)
    return -value if b[5] & 0x80 else value


def clamp_level(tph):
    """The value a clamped rendering ends at: 32766 times the attenuator."""
    with open(tph, "rb") as f:
        return round(32766 * real48(f.read()[434:440]))


def read_wave(path):
    """The 16-bit values and the first smpl loop (start, last value) or None."""
    with open(path, "rb") as f:
        data = f.read()
    values, loop, at = None, None, 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b"data":
            values = struct.unpack("<%dh" % (size // 2), body)
        elif chunk == b"smpl" and struct.unpack("<I", body[28:32])[0] > 0:
            loop = struct.unpack("<II", body[44:52])
        at += 8 + size + (size & 1)
    return values, loop


if __name__ == "__main__":
    RENDER, PRESETS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"])
