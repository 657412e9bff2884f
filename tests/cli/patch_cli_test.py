#!/usr/bin/env python3
"""The patch inside a sample, from the outside: tessaphon-render --patch
writes it, a sample given as the input opens as its instrument again, a
damaged or missing one is refused, and readers this project did not write
(sox, Python's wave module, libsndfile through wav_check, libxmp's WAVE
loader through smix_check) read the file as they read it without the patch.
libopenmpt opens no bare WAVE file, so it has no say here.

    patch_cli_test.py TESSAPHON-RENDER PRESETS-DIR WAV-CHECK SMIX-CHECK
"""
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

RENDER = PRESETS = WAV_CHECK = SMIX_CHECK = None


def run(*args):
    return subprocess.run([RENDER, *args], capture_output=True, text=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def chunks(path):
    """The RIFF chunks of a WAVE file: (id, offset of the body, size)."""
    data = read(path)
    found, at = [], 12
    while at + 8 <= len(data):
        cid, size = data[at:at + 4].decode("latin-1"), struct.unpack_from("<I", data, at + 4)[0]
        found.append((cid, at + 8, size))
        at += 8 + size + (size & 1)
    return found


class Patch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-patch-")
        self.cwd = os.getcwd()
        os.chdir(self.dir)
        self.preset = os.path.join(PRESETS, "bell", "tubular-bell.tph")
        self.sustained = os.path.join(PRESETS, "pad", "glass-pad.tph")  # with an auto loop

    def tearDown(self):
        os.chdir(self.cwd)
        shutil.rmtree(self.dir)

    def ok(self, *args):
        r = run(*args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def refused(self, sample, message):
        r = run(sample, "again.tph")
        self.assertEqual(r.returncode, 1)
        self.assertIn(message, r.stderr)
        self.assertFalse(os.path.exists("again.tph"))

    def test_a_sample_reopens_to_the_same_instrument_file(self):
        presets = sorted(glob.glob(os.path.join(PRESETS, "*", "*.tph")))[:6]
        self.assertTrue(presets)
        for preset in presets:
            for options in ([], ["--loop", "100:5000", "--tune", "A-3"], ["--rate", "22050", "--bits", "8"]):
                with self.subTest(preset=os.path.basename(preset), options=options):
                    self.ok("--patch", *options, preset, "out.wav")
                    self.ok("out.wav", "again.tph")
                    self.assertEqual(read("again.tph"), read(preset))
                    # And rendered from the sample, it is the same sample.
                    self.ok("--patch", *options, "out.wav", "twice.wav")
                    self.assertEqual(read("twice.wav"), read("out.wav"))

    def test_a_batch_takes_samples_as_instruments(self):
        os.mkdir("samples")
        names = ["bass/sub-bass", "pad/glass-pad", "pluck"]
        for name in names:
            self.ok("--patch", os.path.join(PRESETS, name + ".tph"),
                    os.path.join("samples", os.path.basename(name) + ".wav"))
        self.ok("--output-dir", "from-samples", "--format", "xi",
                *sorted(glob.glob("samples/*.wav")))
        self.ok("--output-dir", "from-tph", "--format", "xi",
                *[os.path.join(PRESETS, n + ".tph") for n in names])
        for name in names:
            base = os.path.basename(name) + ".xi"
            self.assertEqual(read(os.path.join("from-samples", base)), read(os.path.join("from-tph", base)))

    def test_flac_and_ogg_carry_it_unless_asked_not_to(self):
        for ext in ("flac", "ogg"):
            with self.subTest(ext=ext):
                self.ok("--loop", "auto", self.sustained, "s." + ext)
                self.ok("s." + ext, "again.tph")
                self.assertEqual(read("again.tph"), read(self.sustained))
                os.remove("again.tph")
                self.ok("--no-patch", "--loop", "auto", self.sustained, "bare." + ext)
                self.refused("bare." + ext, f"bare.{ext} holds no Tessaphon patch")
                whole = read("s." + ext)
                with open("cut." + ext, "wb") as f:
                    f.write(whole[:whole.find(b"TPhX" if ext == "flac" else b"TESSAPHON_PATCH=") + 100])
                self.refused("cut." + ext, f"cut.{ext}'s patch is damaged: the file ends inside it, ")
        blocks = subprocess.run(["metaflac", "--list", "s.flac"], capture_output=True, check=True).stdout
        self.assertIn(b"application ID: 54506858", blocks)  # "TPhX"
        self.assertNotIn(b"application ID: 54506858", subprocess.run(
            ["metaflac", "--list", "bare.flac"], capture_output=True, check=True).stdout)
        comments = subprocess.run(["vorbiscomment", "-l", "s.ogg"], capture_output=True, text=True, check=True).stdout
        self.assertIn("TESSAPHON_PATCH=", comments)
        self.assertIn("LOOPSTART=", comments)
        # flac keeps the WAVE's own chunks apart from the patch: decoded, the
        # loop comes back and the patch stays behind.
        subprocess.run(["flac", "-d", "-s", "-f", "--keep-foreign-metadata", "-o", "decoded.wav", "s.flac"], check=True)
        self.ok("--loop", "auto", self.sustained, "plain.wav")
        self.assertEqual(read("decoded.wav"), read("plain.wav"))
        # sox reads the same values with the patch as without.
        for name in ("s.flac", "bare.flac"):
            subprocess.run(["sox", name, "-t", "raw", name + ".raw"], check=True, capture_output=True)
        self.assertEqual(read("s.flac.raw"), read("bare.flac.raw"))

    def test_an_sfz_s_samples_carry_it(self):
        self.ok("--sfz-samples", "flac", self.sustained, "pad.sfz")
        self.ok("--patch", self.sustained, "wav.sfz")
        self.ok(self.sustained, "bare.sfz")
        for folder, carries in (("pad", True), ("wav", True), ("bare", False)):
            with self.subTest(folder=folder):
                samples = sorted(os.listdir(folder))
                self.assertTrue(samples)
                for sample in samples:
                    r = run(os.path.join(folder, sample), "again.tph")
                    if carries:
                        self.assertEqual(r.returncode, 0, r.stderr)
                        self.assertEqual(read("again.tph"), read(self.sustained))
                        os.remove("again.tph")
                    else:
                        self.assertEqual(r.returncode, 1)
                        self.assertIn(f"{sample} holds no Tessaphon patch", r.stderr)
        r = run("--patch", self.sustained, "x.sf2")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--patch: sf2 files have no place for the patch", r.stderr)

    def test_only_asked_for_in_wave(self):
        self.ok(self.preset, "bare.wav")
        self.ok("--no-patch", self.preset, "none.wav")
        self.assertEqual(read("none.wav"), read("bare.wav"))
        self.assertEqual([c[0] for c in chunks("bare.wav")], ["fmt ", "data"])
        self.ok("--patch", "--loop", "auto", self.sustained, "loop.wav")
        self.assertEqual([c[0] for c in chunks("loop.wav")], ["fmt ", "data", "smpl", "tPhX"])
        for fmt in ("raw", "xi", "iti"):
            with self.subTest(fmt=fmt):
                r = run("--patch", "--format", fmt, self.preset, "x." + fmt)
                self.assertEqual(r.returncode, 2)
                self.assertIn(f"--patch: {fmt} files have no place for the patch", r.stderr)
        self.ok("--format", "iti", self.preset, "bell.iti")
        self.refused("bell.iti", "bell.iti holds no Tessaphon patch (it is no WAVE, FLAC or Ogg file)")
        self.assertIn("--no-patch", self.ok("--help").stdout)
        for both in (["--patch", "--no-patch"], ["--no-patch", "--patch"]):
            with self.subTest(both=both):
                r = run(*both, self.preset, "both.wav")
                self.assertEqual(r.returncode, 2)
                self.assertIn("--patch and --no-patch contradict each other", r.stderr)
        self.assertFalse(os.path.exists("both.wav"))

    def test_without_a_patch_or_with_a_damaged_one_nothing_is_written(self):
        self.ok(self.preset, "bare.wav")
        self.refused("bare.wav", "bare.wav holds no Tessaphon patch")
        self.ok("--format", "xi", self.preset, "bell.xi")
        self.refused("bell.xi", "bell.xi holds no Tessaphon patch")
        self.ok("--patch", self.preset, "good.wav")
        cid, at, size = chunks("good.wav")[-1]
        self.assertEqual(cid, "tPhX")
        good = read("good.wav")
        cases = {
            "flipped": good[:at + 100] + bytes([good[at + 100] ^ 1]) + good[at + 101:],
            "cut": good[:at + size // 2],
            "longer": good[:at - 4] + struct.pack("<I", size + 8) + good[at:],
        }
        for name, data in cases.items():
            with self.subTest(name):
                with open(name + ".wav", "wb") as f:
                    f.write(data)
                self.refused(name + ".wav", f"{name}.wav's patch is damaged")
        # The message names the file once, with its folder.
        os.mkdir("sub")
        shutil.copy("bare.wav", "sub")
        shutil.copy("flipped.wav", "sub")
        for name, why in (("bare.wav", " holds no Tessaphon patch"),
                          ("flipped.wav", "'s patch is damaged: its CRC does not match")):
            with self.subTest(name=name):
                r = run(os.path.join("sub", name), "again.tph")
                self.assertEqual(r.stderr, f"tessaphon-render: {os.path.join('sub', name)}{why}\n")

    def test_other_readers_read_it_as_without(self):
        self.ok("--loop", "auto", self.sustained, "bare.wav")
        self.ok("--patch", "--loop", "auto", self.sustained, "patched.wav")
        # sox: the same values and length.
        for path in ("bare.wav", "patched.wav"):
            subprocess.run(["sox", path, "-t", "raw", path + ".raw"], check=True, capture_output=True)
        self.assertEqual(read("patched.wav.raw"), read("bare.wav.raw"))
        soxi = [subprocess.run(["soxi", "-s", p], capture_output=True, text=True, check=True).stdout
                for p in ("bare.wav", "patched.wav")]
        self.assertEqual(soxi[0], soxi[1])
        # Python's wave module.
        with wave.open("bare.wav") as a, wave.open("patched.wav") as b:
            self.assertEqual(a.getparams(), b.getparams())
            self.assertEqual(a.readframes(a.getnframes()), b.readframes(b.getnframes()))
        # libsndfile: values, and the loop of the smpl chunk before the patch.
        if WAV_CHECK != "-":
            seen = [subprocess.run([WAV_CHECK, p], capture_output=True, text=True) for p in ("bare.wav", "patched.wav")]
            for s in seen:
                self.assertEqual(s.returncode, 0, s.stderr)
            self.assertIn("loop_mode forward", seen[1].stdout[:200])
            self.assertTrue(seen[1].stdout == seen[0].stdout, "libsndfile reads other values")
        # libxmp's WAVE loader, played: the same values come out.
        if SMIX_CHECK != "-":
            seen = [subprocess.run([SMIX_CHECK, p], capture_output=True, text=True) for p in ("bare.wav", "patched.wav")]
            for s in seen:
                self.assertEqual(s.returncode, 0, s.stderr)
            info = dict(line.split(" ", 1) for line in seen[0].stdout.splitlines())
            self.assertEqual(info["load"], "0")
            self.assertGreater(int(info["loud"]), 44100)
            self.assertEqual(seen[1].stdout, seen[0].stdout)


if __name__ == "__main__":
    RENDER = os.path.abspath(sys.argv[1])
    PRESETS = os.path.abspath(sys.argv[2])
    WAV_CHECK = sys.argv[3] if sys.argv[3] == "-" else os.path.abspath(sys.argv[3])
    SMIX_CHECK = sys.argv[4] if sys.argv[4] == "-" else os.path.abspath(sys.argv[4])
    unittest.main(argv=[sys.argv[0], "-v"])
