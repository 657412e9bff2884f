#!/usr/bin/env python3
"""tessaphon-render --manifest: one line for each sample written, valid
against docs/manifest.schema.json, telling what the files themselves hold
(read back with Python's wave module) and what made them.

    manifest_cli_test.py TESSAPHON-RENDER SCHEMA
"""
import array
import json
import math
import os
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

import jsonschema

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "presets"))
import make_presets as tph  # noqa: E402
from test_support import tone  # noqa: E402

RENDER = VALIDATOR = None


def run(*args, **kw):
    return subprocess.run([RENDER, *args], capture_output=True, **kw)


def wave_facts(path):
    """Length, rate, bits, peak magnitude and smpl loop of a WAVE file."""
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        rate, width = w.getframerate(), w.getsampwidth()
    if width == 2:
        values = array.array("h", frames)
        if sys.byteorder != "little":
            values.byteswap()
    else:
        values = [b - 128 for b in frames]
    loop = None
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"smpl")
    if at >= 0 and struct.unpack_from("<I", data, at + 8 + 28)[0]:
        start, end = struct.unpack_from("<II", data, at + 8 + 36 + 8)
        loop = {"start": start, "end": end + 1}  # smpl's end is inclusive
    return len(values), rate, width * 8, max(abs(v) for v in values), loop


class Manifest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-manifest-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def instrument(self, name, rec):
        with open(self.path(name), "wb") as f:
            f.write(rec)
        return self.path(name)

    def lines(self, name="m.jsonl"):
        with open(self.path(name), encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text == "" or text.endswith("\n"))
        lines = [json.loads(line) for line in text.splitlines()]
        for line in lines:
            VALIDATOR.validate(line)
        return lines

    def check_against_file(self, line):
        count, rate, bits, peak, loop = wave_facts(line["file"])
        self.assertEqual((line["length"], line["rate"], line["bits"], line["loop"]), (count, rate, bits, loop))
        self.assertAlmostEqual(line["seconds"], count / rate)
        full = 127 if bits == 8 else 32767
        self.assertAlmostEqual(line["peak_dbfs"], 20 * math.log10(peak / full), delta=0.006)

    def test_random_lines_match_their_files_and_instruments(self):
        out = self.path("out")
        r = run("--random", "40:4", "--output-dir", out, "--manifest", self.path("m.jsonl"), "--jobs", "3")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = self.lines()
        self.assertEqual([l["file"] for l in lines], [os.path.join(out, f"random-40-{k}.wav") for k in range(1, 5)])
        self.assertEqual([l["seed"] for l in lines], [40, 41, 42, 43])
        for line in lines:
            with self.subTest(file=line["file"]):
                self.assertEqual(line["instrument"], line["file"][:-4] + ".tph")
                self.assertEqual(line["format"], "wav")
                self.assertEqual(line["version"], run("--version").stdout.decode().split()[1])
                self.check_against_file(line)
                with open(line["instrument"], "rb") as f:
                    rec = f.read()
                c = line["controls"]
                self.assertEqual(c["Osc1Attack"]["value"], struct.unpack_from("<i", rec, 376)[0])
                self.assertEqual(c["Osc1Attack"]["unit"], "ms")
                self.assertEqual(c["SlideOn"]["value"], rec[418] != 0)
        # The last seed there is, exactly.
        r = run("--random", "18446744073709551615", "--output-dir", out, "--manifest", self.path("big.jsonl"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([l["seed"] for l in self.lines("big.jsonl")], [18446744073709551615])

    def test_controls_carry_the_record_in_the_tables_units(self):
        rec = tph.fresh()
        tph.frequency(rec, 2, 440)
        tph.attack(rec, 1, 250)          # 0.5 s
        tph.length(rec, 6)               # 0.3 s
        tph.kind(rec, 1, "square")
        tph.set_string(rec, "InstrName", "Caf\xe9 bell")  # not UTF-8 in the file
        src = self.instrument("bell.tph", rec)
        r = run(src, self.path("bell.wav"), "--manifest", self.path("m.jsonl"))
        self.assertEqual(r.returncode, 0, r.stderr)
        [line] = self.lines()
        c = line["controls"]
        self.assertEqual(len(c), 41)
        self.assertEqual(c["Osc2Freq"], {"name": "Oscillator 2 Frequency", "value": 440.0, "unit": "Hz"})
        self.assertEqual(c["Osc1Attack"], {"name": "Oscillator 1 Attack", "value": 500, "unit": "ms"})
        self.assertEqual(c["SampleLength"]["unit"], "s")
        self.assertAlmostEqual(c["SampleLength"]["value"], 0.3, places=9)
        self.assertEqual(c["Osc1Kind"]["value"], "Square")
        self.assertEqual(c["InstrName"]["value"], "Caf\ufffd bell")
        self.assertEqual((line["instrument"], line["seed"]), (src, None))
        self.check_against_file(line)
        # Oscillator 2's period sets the pitch: 44100 / Round(44100 / 440).
        self.assertAlmostEqual(line["pitch"]["hz"], 44100 / 100)
        self.assertEqual(line["pitch"]["note"], "A-4")

    def test_export_options_show_in_the_line(self):
        out = self.path("fresh.wav")
        r = run(out, "--manifest", self.path("m.jsonl"), "--loop", "auto", "--tune", "C-5", "--rate", "22050",
                "--bits", "8", "--length", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        [line] = self.lines()
        self.assertEqual((line["rate"], line["bits"], line["instrument"]), (22050, 8, None))
        self.assertIsNotNone(line["loop"])
        self.check_against_file(line)
        self.assertEqual(line["pitch"]["note"], "C-5")
        self.assertAlmostEqual(line["pitch"]["hz"], 523.2511, places=3)
        self.assertEqual(line["pitch"]["cents"], 0)

    def test_a_file_of_many_samples_lists_its_zones(self):
        # Each zone as its own WAVE file says, and the line's facts those of
        # one of them, not the empty ones of no sample.
        preset = os.path.join(HERE, "..", "..", "presets", "pad", "glass-pad.tph")
        cases = [(["--zones", "C-3:C-5/12", "--loop", "auto"], "z.sfz", ["C-3", "C-4", "C-5"]),
                 ([], "one.sfz", None), ([], "one.sf2", None)]
        for options, name, notes in cases:
            with self.subTest(options=options, name=name):
                r = run(*options, "--manifest", self.path("m.jsonl"), preset, self.path(name))
                self.assertEqual(r.returncode, 0, r.stderr)
                [line] = self.lines()
                zones = line["zones"]
                if notes:
                    self.assertEqual([z["note"] for z in zones], notes)
                else:
                    self.assertEqual(len(zones), 1)
                self.assertIn({k: line[k] for k in ("length", "pitch", "loop")},
                              [{k: z[k] for k in ("length", "pitch", "loop")} for z in zones])
                self.assertGreater(line["length"], 0)
                if name.endswith(".sfz"):
                    for z in zones:
                        count, _, _, _, loop = wave_facts(self.path(f"{name[:-4]}/{name[:-4]}-{z['note']}.wav"))
                        self.assertEqual((z["length"], z["loop"]), (count, loop))
        run("--manifest", self.path("m.jsonl"), preset, self.path("one.wav"))
        self.assertNotIn("zones", self.lines()[0])

    def test_a_round_robin_is_one_line_holding_every_take(self):
        src = self.instrument("tone.tph", bytes(tone(300)))
        r = run("--variations", "3", "--seed", "90", src, self.path("tone.wav"), "--manifest", self.path("v.jsonl"))
        self.assertEqual(r.returncode, 0, r.stderr)
        first = self.lines("v.jsonl")[0]
        for options, notes in (([], None), (["--zones", "C-3,C-4", "--loop", "auto"], ["C-3", "C-4"])):
            with self.subTest(options=options):
                r = run("--variations", "3", "--seed", "90", *options, src, self.path("rr.sfz"),
                        "--manifest", self.path("m.jsonl"))
                self.assertEqual(r.returncode, 0, r.stderr)
                [line] = self.lines()
                self.assertEqual((line["file"], line["format"], line["instrument"], line["seed"]),
                                 (self.path("rr.sfz"), "sfz", src, 90))
                self.assertEqual(line["controls"], first["controls"])
                zones = line["zones"]
                self.assertEqual([z["take"] for z in zones], [k for k in (1, 2, 3) for _ in notes or [None]])
                if notes:
                    self.assertEqual([z["note"] for z in zones], notes * 3)
                for z in zones:
                    count, _, _, _, loop = wave_facts(self.path(f"rr/rr-0{z['take']}-{z['note']}.wav"))
                    self.assertEqual((z["length"], z["loop"]), (count, loop))
                self.assertIn({k: line[k] for k in ("length", "pitch", "loop")},
                              [{k: z[k] for k in ("length", "pitch", "loop")} for z in zones if z["take"] == 1])
        # Outside a round robin a zone names no take.
        r = run("--zones", "C-3,C-4", src, self.path("one.sfz"), "--manifest", self.path("m.jsonl"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(all("take" not in z for z in self.lines()[0]["zones"]))

    def test_a_file_written_without_some_zones_is_listed_with_those_it_holds(self):
        src = self.instrument("high.tph", bytes(tone(440, modulator=4000)))
        for name in ("high.sfz", "high.xi"):
            with self.subTest(name=name):
                r = run("--zones", "C-4,C-6,C-8", src, self.path(name), "--manifest", self.path("m.jsonl"))
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"zone C-8", r.stderr)
                [line] = self.lines()
                self.assertEqual(line["file"], self.path(name))
                self.assertEqual([z["note"] for z in line["zones"]], ["C-4", "C-6"])

    def test_only_files_written_are_listed(self):
        fresh = self.instrument("a.tph", tph.fresh())
        silent = tph.fresh()
        tph.kind(silent, 1, "none")
        tph.kind(silent, 2, "none")
        silent = self.instrument("silent.tph", silent)
        junk = self.instrument("junk.tph", b"x" * 100)
        out = self.path("out")
        r = run("--output-dir", out, fresh, junk, silent, "--manifest", self.path("m.jsonl"))
        self.assertEqual(r.returncode, 1)
        lines = self.lines()
        self.assertEqual([l["file"] for l in lines], [os.path.join(out, "a.wav"), os.path.join(out, "silent.wav")])
        self.assertEqual((lines[1]["peak_dbfs"], lines[1]["pitch"]), (None, None))
        self.assertEqual(sorted(os.listdir(out)), ["a.wav", "silent.wav"])
        # Nothing written at all: an empty manifest, replacing the old one.
        r = run("--output-dir", out, junk, "--manifest", self.path("m.jsonl"))
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.lines(), [])
        # An instrument file is written, but it is no sample.
        r = run(fresh, self.path("copy.tph"), "--manifest", self.path("m.jsonl"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.lines(), [])

    def test_standard_output(self):
        r = run(self.path("x.raw"), "--manifest", "-")
        self.assertEqual(r.returncode, 0, r.stderr)
        [line] = [json.loads(l) for l in r.stdout.decode().splitlines()]
        VALIDATOR.validate(line)
        self.assertEqual((line["format"], line["length"]), ("raw", os.path.getsize(self.path("x.raw")) // 2))

    def test_a_manifest_that_cannot_be_written_is_a_failure_and_the_samples_stay(self):
        # A full device of the test's own, as /dev/full is (1, 7).
        device = self.path("full")
        try:
            os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 7))
        except OSError:
            self.skipTest("this user may not make a device node")
        with open(device, "wb") as full:
            r = subprocess.run([RENDER, self.path("x.wav"), "--manifest", "-"], stdout=full, stderr=subprocess.PIPE)
        self.assertEqual((r.returncode, r.stderr.decode()), (1, "tessaphon-render: standard output: Disk full\n"))
        self.assertEqual(wave_facts(self.path("x.wav"))[0], 22051)

    def test_a_stopped_run_leaves_no_manifest(self):
        # The second output is a FIFO that is opened but never read: the run
        # stops there until the signal.
        out = self.path("out")
        os.mkdir(out)
        for name in ("a", "b"):
            self.instrument(name + ".tph", tph.fresh())
        os.mkfifo(os.path.join(out, "b.wav"))
        with open(self.path("m.jsonl"), "w") as f:
            f.write("old\n")
        reader = os.open(os.path.join(out, "b.wav"), os.O_RDONLY | os.O_NONBLOCK)
        try:
            p = subprocess.Popen([RENDER, "--jobs", "1", "--output-dir", out, self.path("a.tph"), self.path("b.tph"),
                                  "--manifest", self.path("m.jsonl"), "--length", "5"], stderr=subprocess.PIPE)
            time.sleep(0.5)
            p.send_signal(signal.SIGINT)
            _, err = p.communicate(timeout=60)
        finally:
            os.close(reader)
        self.assertEqual(p.returncode, 128 + signal.SIGINT, err)
        with open(self.path("m.jsonl")) as f:
            self.assertEqual(f.read(), "old\n")
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".tph-")], [])

    def test_a_manifest_that_would_replace_another_file_is_a_usage_error(self):
        src = self.instrument("a.tph", tph.fresh())
        cases = [
            ((self.path("a.wav"), "--manifest", self.path("a.wav")), "would be one of the files written"),
            (("-", "--manifest", "-"), "would be one of the files written"),
            ((src, self.path("a.wav"), "--manifest", src), "is one of the files given"),
            ((self.path("a.wav"), "--manifest", self.path("missing/m.jsonl")), "folder"),
            ((self.path("a.wav"), "--manifest="), "needs a file name"),
        ]
        for args, why in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(why, r.stderr.decode())
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.tph"])
        with open(src, "rb") as f:
            self.assertEqual(f.read(), tph.fresh())


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    with open(sys.argv.pop(1), encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    VALIDATOR = jsonschema.Draft202012Validator(schema)
    unittest.main()
