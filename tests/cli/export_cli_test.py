#!/usr/bin/env python3
"""tessaphon-render's sample file options (--loop, --tune, --rate, --bits,
--dither), checked on files read back by readers this project did not
write: libsndfile (wav_check), sox and libxmp (xi_check).

    export_cli_test.py TESSAPHON-RENDER XI-CHECK WAV-CHECK
"""
import math
import os
import struct
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "presets"))
import make_presets as tph  # noqa: E402
from test_support import own_folder, read, soxi, tone, wav_check, write_instrument  # noqa: E402

RENDER = XI_CHECK = WAV_CHECK = None
C4 = 440 * 2 ** (-9 / 12)  # 261.6256 Hz


def run(*args):
    return subprocess.run([RENDER, *args], capture_output=True)


def values16(data):
    return list(struct.unpack(f"<{len(data) // 2}h", data))


def xi_values(path):
    """The XI file's data, delta-decoded, as a headerless file's bytes."""
    x = read(path)
    if x[312] & 0x10:
        deltas, mask, fmt = values16(x[338:]), 0xFFFF, "<H"
    else:
        deltas, mask, fmt = list(x[338:]), 0xFF, "B"
    out, last = bytearray(), 0
    for d in deltas:
        last = (last + d) & mask
        out += struct.pack(fmt, last)
    return bytes(out)


class Case(unittest.TestCase):
    def setUp(self):
        own_folder(self, "tph-export-", enter=True)
        write_instrument("tone.tph", tone())

    def ok(self, *args):
        r = run(*args)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return r

    def wav_check(self, path):
        return wav_check(self, WAV_CHECK, path)

    def xi_check(self, *args):
        if XI_CHECK == "-":
            self.skipTest("built without libxmp")
        check = subprocess.run([XI_CHECK, *args], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr + check.stdout)
        return check.stdout

    def xi_loop(self, path, width=2):
        x = read(path)
        start, length = struct.unpack_from("<II", x, 302)
        return start // width, (start + length) // width, x[312]


class Export(Case):
    def test_options_off_give_todays_bytes(self):
        for ext in ("wav", "raw", "xi"):
            with self.subTest(ext=ext):
                self.ok("tone.tph", f"today.{ext}")
                off = ["--loop", "off"] if ext != "raw" else []
                self.ok(*off, "--tune", "fixed", "--rate", "44100", "--bits", "16",
                        "tone.tph", f"off.{ext}")
                self.assertEqual(read(f"off.{ext}"), read(f"today.{ext}"))

    def test_auto_loop_xi_plays_the_rendering_on(self):
        self.ok("--loop", "auto", "tone.tph", "loop.xi")
        start, end, kind = self.xi_loop("loop.xi")
        self.assertEqual(kind, 0x11)  # 16-bit, forward loop
        self.assertEqual(os.path.getsize("loop.xi"), 338 + 2 * end)
        self.assertGreaterEqual(end - start, 147)  # at least one period of 300 Hz
        self.assertEqual((end - start) % 147, 0)
        # The sample is the rendering's start, and looped it is the rendering
        # of a longer length, value for value.
        self.ok("--length", "2", "tone.tph", "long.raw")
        longer = values16(read("long.raw"))
        with open("start.raw", "wb") as f:
            f.write(struct.pack(f"<{end}h", *longer[:end]))
        self.xi_check("loop.xi", "start.raw", "--loop", f"{start}:{end}")
        played = longer[:end] + [longer[start + (i - start) % (end - start)] for i in range(end, len(longer))]
        self.assertEqual(played, longer)

    def test_auto_tuning_puts_c4_at_261_63_hz_in_libxmp(self):
        for extra in ([], ["--rate", "22050"], ["--bits", "8"]):
            with self.subTest(extra=extra):
                self.ok("--loop", "auto", "--tune", "auto", *extra, "tone.tph", "tuned.xi")
                x = read("tuned.xi")
                relative, fine = struct.unpack_from("<b", x, 314)[0], struct.unpack_from("<b", x, 311)[0]
                with open("tuned.raw", "wb") as f:
                    f.write(xi_values("tuned.xi"))
                bits = ["--bits", "8"] if extra == ["--bits", "8"] else []
                start, end, _ = self.xi_loop("tuned.xi", 1 if bits else 2)
                # libxmp reads the finetune to 1/128 semitone; the fields
                # keep players that round it to 1/16 within 3.1 cents too.
                out = self.xi_check("tuned.xi", "tuned.raw", "--tuning", f"{relative}:{fine}",
                                    "--loop", f"{start}:{end}", "--c4", f"{C4:.4f}", "--cents", "3.2", *bits)
                self.assertIn("C-4 plays at", out)
                exact = 128 * (60 - 69 - 12 * math.log2(300 / 440) + 12 * math.log2((22050 if extra[:1] == ["--rate"] else 44100) / 8363))
                self.assertLessEqual(abs(128 * relative + (fine >> 3) * 8 - exact), 4)

    def test_auto_tuning_of_a_sound_that_dies_away_hears_where_it_sounds(self):
        presets = os.path.join(HERE, "..", "..", "presets")

        def pitch(path):
            w = read(path)
            at = w.index(b"smpl")
            unity, fraction = struct.unpack_from("<II", w, at + 20)
            return unity + fraction / 2 ** 32

        for name in ("bass", "pluck"):
            with self.subTest(name=name):
                self.ok("--length", "0.3", "--tune", "auto", os.path.join(presets, name + ".tph"), "short.wav")
                self.ok("--length", "2", "--tune", "auto", os.path.join(presets, name + ".tph"), "long.wav")
                self.assertAlmostEqual(pitch("long.wav"), pitch("short.wav"), delta=0.05)
        # A sound that does not repeat where it is loudest has no pitch to
        # write: this random instrument is a swell of offset and little else.
        os.mkdir("out")
        r = run("--random", "73:1", "--tune", "auto", "--output-dir", "out")
        self.assertEqual(r.returncode, 1)
        self.assertIn("no clear pitch", r.stderr.decode())
        self.assertFalse(os.path.exists(os.path.join("out", "random-73-1.wav")))

    def test_22050_hz_8_bit_wave_at_300_hz(self):
        pure = tone()
        tph.amplitude(pure, 1, 0)  # oscillator 1 silent
        write_instrument("pure.tph", pure)
        self.ok("--rate", "22050", "--bits", "8", "pure.tph", "small.wav")
        self.assertEqual(soxi("small.wav", "-r"), "22050")
        self.assertEqual(soxi("small.wav", "-b"), "8")
        self.assertEqual(soxi("small.wav", "-e"), "Unsigned Integer PCM")
        self.assertEqual(soxi("small.wav", "-s"), str(round(22051 / 2)))
        info = self.wav_check("small.wav")
        self.assertEqual((info["rate"], info["bits"], info["loops"]), ("22050", "8u", "0"))
        # Still 300 Hz: rising zero crossings over the last half.
        v = info["values"][len(info["values"]) // 2:]
        rises = [i for i in range(1, len(v)) if v[i - 1] < 0 <= v[i]]
        hz = (len(rises) - 1) / ((rises[-1] - rises[0]) / 22050)
        self.assertAlmostEqual(hz, 300, delta=0.5)

    def test_libsndfile_sees_the_wave_loop_and_pitch(self):
        for args in (["--loop", "auto"], ["--loop", "auto", "--rate", "48000", "--bits", "8", "--dither"],
                     ["--loop", "100:5000", "--tune", "A-4"]):
            with self.subTest(args=args):
                self.ok(*args, "tone.tph", "loop.wav")
                info = self.wav_check("loop.wav")
                self.assertEqual(info["loops"], "1")
                self.assertEqual(info["loop_mode"], "forward")
                start, end = int(info["loop_start"]), int(info["loop_end"])
                self.assertLess(start, end)
                self.assertLessEqual(end, int(info["frames"]))
                if args[1] == "auto":
                    self.assertEqual(end, int(info["frames"]))  # the sample ends at the loop's end
                if "A-4" in args:
                    self.assertEqual((start, end), (100, 5000))
                    self.assertEqual((info["basenote"], info["detune"]), ("69", "0"))
                self.assertEqual(soxi("loop.wav", "-s"), info["frames"])

    def test_a_loop_that_cannot_hold_whole_periods_is_rounded_with_a_warning(self):
        write_instrument("low.tph", tone(110))  # a period of 401 values
        r = self.ok("--loop", "auto", "--rate", "22051", "low.tph", "low.wav")
        self.assertIn("warning: low.wav: at 22051 Hz whole periods do not fit", r.stderr.decode())
        info = self.wav_check("low.wav")
        self.assertEqual((info["loops"], info["loop_end"]), ("1", info["frames"]))
        r = self.ok("--loop", "auto", "--rate", "22050", "tone.tph", "exact.wav")
        self.assertEqual(r.stderr, b"")

    def test_eight_bit_files(self):
        self.ok("--bits", "8", "tone.tph", "e.xi")
        self.ok("--bits", "8", "tone.tph", "e.raw")
        self.ok("tone.tph", "s.raw")
        self.assertEqual(os.path.getsize("e.raw"), 22051)
        self.assertEqual(read("e.xi")[312], 0x00)  # 8-bit, no loop
        self.xi_check("e.xi", "e.raw", "--bits", "8")
        # The 8-bit values are the 16-bit ones to the nearest step; sox reads
        # them as signed bytes.
        eight = struct.unpack(f"{22051}b", read("e.raw"))
        sixteen = values16(read("s.raw"))
        self.assertEqual(list(eight), [max(-128, min(127, (v + 128) >> 8)) for v in sixteen])
        stat = subprocess.run(["sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "8", "-c", "1", "e.raw",
                               "-n", "stat"], capture_output=True, text=True, check=True).stderr
        self.assertIn("22051", stat)
        # Dithered output is the same on every run.
        self.ok("--bits", "8", "--dither", "tone.tph", "d1.raw")
        self.ok("--bits", "8", "--dither", "tone.tph", "d2.raw")
        self.assertEqual(read("d1.raw"), read("d2.raw"))
        self.assertNotEqual(read("d1.raw"), read("e.raw"))

    def test_bad_values_are_usage_errors_naming_the_option(self):
        cases = [(["--loop", "5:3"], "--loop"), (["--loop", "0:999999"], "--loop"), (["--rate", "0"], "--rate"),
                 (["--bits", "12"], "--bits"), (["--tune", "H-4"], "--tune"), (["--rate", "96001"], "--rate"),
                 (["--loop"], "--loop"), (["--format", "raw", "--loop", "auto"], "--loop"),
                 (["--format", "raw", "--tune", "auto"], "--tune")]
        for args, option in cases:
            with self.subTest(args=args):
                r = run(*args, "tone.tph", "bad.wav")
                self.assertEqual(r.returncode, 2)
                self.assertIn(option, r.stderr.decode().splitlines()[0])
                self.assertFalse(os.path.exists("bad.wav"))

    def test_auto_loop_of_a_sound_that_never_settles(self):
        write_instrument("slide.tph", tph.fresh())  # its slide still moves after 0.5 s
        r = run("--loop", "auto", "slide.tph", "s.xi")
        self.assertEqual(r.returncode, 1)
        self.assertIn("does not settle", r.stderr.decode())
        self.assertFalse(os.path.exists("s.xi"))
        self.ok("--loop", "1000:2000", "slide.tph", "s.xi")

    def test_a_sound_that_dies_away_is_a_one_shot_trimmed_and_normalised_on_request(self):
        b = tone()
        tph.envelope(b, 2, True, 0, 13)  # the carrier closes after about 100 ms
        write_instrument("dies.tph", b)
        self.ok("dies.tph", "whole.raw")
        whole = values16(read("whole.raw"))
        for bits in ([], ["--bits", "8", "--dither"]):
            with self.subTest(bits=bits):
                r = self.ok("--loop", "auto", *bits, "dies.tph", "once.xi")
                self.assertIn("once.xi: the sound dies away into silence, so it is written as a one-shot",
                              r.stderr.decode())
                x = read("once.xi")
                self.assertEqual(x[312] & 3, 0)  # no loop
                self.assertEqual(struct.unpack_from("<I", x, 298)[0], len(whole) * (1 if bits else 2))
                if bits:  # no dither noise where the rendering is silent
                    self.assertEqual(set(xi_values("once.xi")[5000:]), {0})
        # Trim: the values up to the last one beyond +-32, unchanged.
        last = max(i for i, v in enumerate(whole) if abs(v) > 32)
        self.ok("--trim", "dies.tph", "trim.raw")
        self.assertEqual(values16(read("trim.raw")), whole[:last + 1])
        # Normalise: one gain, the peak at -1 dBFS.
        self.ok("--normalise", "-1", "dies.tph", "loud.raw")
        loud = values16(read("loud.raw"))
        gain = 32767 * 10 ** (-1 / 20) / max(abs(v) for v in whole)
        self.assertEqual(len(loud), len(whole))
        self.assertLessEqual(max(abs(a - v * gain) for a, v in zip(loud, whole)), 0.5 + 1e-6)
        for bad in ("1", "-61", "loud", ""):
            with self.subTest(bad=bad):
                r = run("--normalise", bad, "dies.tph", "bad.raw")
                self.assertEqual(r.returncode, 2)
                self.assertIn("--normalise", r.stderr.decode())

    def test_help_names_the_options(self):
        text = self.ok("--help").stdout.decode()
        for word in ("--loop off|auto|START:END", "--tune fixed|auto|NOTE", "--rate HZ", "--bits 8|16",
                     "--dither", "RAW files have", "--trim", "--normalise DBFS", "one-shot"):
            self.assertIn(word, text)


if __name__ == "__main__":
    RENDER = os.path.abspath(sys.argv[1])
    XI_CHECK = sys.argv[2] if sys.argv[2] == "-" else os.path.abspath(sys.argv[2])
    WAV_CHECK = sys.argv[3] if sys.argv[3] == "-" else os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0], "-v"])
