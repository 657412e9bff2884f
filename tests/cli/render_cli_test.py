#!/usr/bin/env python3
"""tessaphon-render from the outside: its files are read back with readers
this project did not write (soxi, sox, Python's wave module, libxmp through
xi_check), and its command line is checked case by case.

    render_cli_test.py TESSAPHON-RENDER XI-CHECK
"""
import os
import re
import shutil
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "presets"))
import make_presets as tph  # noqa: E402

RENDER = XI_CHECK = None


def run(*args, **kw):
    return subprocess.run([RENDER, *args], capture_output=True, **kw)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def soxi(path, flag):
    return subprocess.run(["soxi", flag, path], capture_output=True, text=True, check=True).stdout.strip()


def sox_stat(path, raw=False):
    """sox's statistics of a file, as a dict of floats."""
    fmt = ["-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "1"] if raw else []
    out = subprocess.run(["sox", *fmt, path, "-n", "stat"], capture_output=True, text=True, check=True).stderr
    stats = {}
    for line in out.splitlines():
        m = re.match(r"\s*([A-Za-z ()]+?):\s+(-?[0-9.]+)\s*$", line)
        if m:
            stats[m.group(1).strip()] = float(m.group(2))
    return stats


def xi_check(testcase, *args):
    """Runs xi_check (libxmp) on an extended-instrument file."""
    if XI_CHECK == "-":
        testcase.skipTest("built without libxmp")
    check = subprocess.run([XI_CHECK, *args], capture_output=True, text=True)
    testcase.assertEqual(check.returncode, 0, check.stderr)


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-cli-")
        self.cwd = os.getcwd()
        os.chdir(self.dir)

    def tearDown(self):
        os.chdir(self.cwd)
        shutil.rmtree(self.dir)

    def instrument(self, name, record):
        with open(name, "wb") as f:
            f.write(bytes(record))
        return name

    def ok(self, *args):
        r = run(*args)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return r

    def files(self):
        return sorted(os.listdir(self.dir))


class Formats(Case):
    def test_default_instrument_in_all_three_formats(self):
        self.ok("a.wav")
        self.ok("a.raw")
        self.ok("a.xi")
        # WAVE, read by soxi, sox and Python's wave module.
        self.assertEqual(os.path.getsize("a.wav"), 44146)
        self.assertEqual(soxi("a.wav", "-c"), "1")
        self.assertEqual(soxi("a.wav", "-r"), "44100")
        self.assertEqual(soxi("a.wav", "-b"), "16")
        self.assertEqual(soxi("a.wav", "-s"), "22051")
        self.assertEqual(soxi("a.wav", "-e"), "Signed Integer PCM")
        stat = sox_stat("a.wav")
        self.assertEqual(stat["Samples read"], 22051)
        self.assertGreater(stat["RMS     amplitude"], 0.3)  # two sines: clearly audible
        self.assertLessEqual(stat["Maximum amplitude"], 32766 / 32768 + 1e-6)
        with wave.open("a.wav") as w:
            self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()),
                             (1, 2, 44100, 22051))
            frames = w.readframes(w.getnframes())
        # Headerless: the same values and nothing else; sox reads them alike.
        self.assertEqual(read("a.raw"), frames)
        self.assertEqual(sox_stat("a.raw", raw=True), stat)
        # Extended instrument: libxmp decodes the same values.
        self.assertEqual(os.path.getsize("a.xi"), 44440)
        self.assertEqual(self.files(), ["a.raw", "a.wav", "a.xi"])
        xi_check(self, "a.xi", "a.raw", "Default Sample Name")

    def test_format_from_extension_and_option(self):
        cases = [  # arguments, file, expected size (0.5 s)
            (["OUT.WAV"], "OUT.WAV", 44146), (["x.Raw"], "x.Raw", 44102), (["y.xI"], "y.xI", 44440),
            (["noext"], "noext", 44146), (["dir.xi/none"], "dir.xi/none", 44146),
            (["z.snd"], "z.snd", 44146), (["--format", "raw", "f.wav"], "f.wav", 44102),
            (["--format=XI", "g.raw"], "g.raw", 44440), (["--format", "wav", "h.xi"], "h.xi", 44146),
        ]
        os.mkdir("dir.xi")
        for args, path, size in cases:
            with self.subTest(args=args):
                self.ok(*args)
                self.assertEqual(os.path.getsize(path), size)
        self.assertEqual(read("OUT.WAV")[44:], read("x.Raw"))

    def test_standard_output(self):
        self.ok("file.wav")
        for args, expect in ((["-"], read("file.wav")), (["--format", "raw", "-"], read("file.wav")[44:])):
            with self.subTest(args=args):
                r = self.ok(*args)
                self.assertEqual(r.stdout, expect)
        self.assertEqual(self.files(), ["file.wav"])
        # Piped on to a reader that takes a stream.
        p = subprocess.run(f"'{RENDER}' - | sox -t wav - -n stat", shell=True, capture_output=True, text=True)
        self.assertEqual(p.returncode, 0)
        self.assertIn("22051", p.stderr)

    def test_length(self):
        cases = [("1.5", 66151), ("0.05", 2206), ("2", 88201), ("5e-1", 22051),
                 (".25", 11026), ("1.", 44101), ("1E0", 44101)]
        for text, count in cases:
            with self.subTest(length=text):
                self.ok("--length", text, "l.wav")
                self.assertEqual(soxi("l.wav", "-s"), str(count))
        self.ok("--length=0.25", "eq.raw")
        self.assertEqual(os.path.getsize("eq.raw"), 2 * 11026)

    def test_fresh_instrument_file_renders_like_no_file(self):
        self.instrument("fresh.tph", tph.fresh())
        self.ok("fresh.tph", "from-file.wav")
        self.ok("none.wav")
        self.assertEqual(read("from-file.wav"), read("none.wav"))


class Instruments(Case):
    def test_stored_kinds_are_built(self):
        # A custom waveform file holding exactly the square table renders
        # like the built-in square.
        square = [32760] * 2205 + [-32760] * 2205
        self.instrument("square.raw", struct.pack("<4410h", *square))
        builtin = tph.fresh()
        tph.kind(builtin, 1, "square")
        custom = tph.fresh()
        tph.kind(custom, 1, "custom")
        tph.set_string(custom, "Osc1CustomFile", os.path.join(self.dir, "square.raw"))
        self.instrument("builtin.tph", builtin)
        self.instrument("custom.tph", custom)
        self.ok("builtin.tph", "b.wav")
        r = self.ok("custom.tph", "c.wav")
        self.assertEqual(r.stderr, b"")
        self.assertEqual(read("b.wav"), read("c.wav"))
        self.ok("sines.wav")
        self.assertNotEqual(read("b.wav"), read("sines.wav"))

    def test_unreadable_custom_waveform_warns_and_stays_silent(self):
        rec = tph.fresh()
        tph.kind(rec, 2, "custom")
        tph.set_string(rec, "Osc2CustomFile", "/no/such/wave.raw")
        self.instrument("lost.tph", rec)
        r = run("lost.tph", "lost.wav")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr.decode().count("\n"), 1)
        self.assertIn("lost.tph", r.stderr.decode())
        self.assertIn("oscillator 2", r.stderr.decode())
        self.assertIn("/no/such/wave.raw", r.stderr.decode())
        # Oscillator 2 is the carrier: silent, the whole sample is.
        self.assertEqual(sox_stat("lost.wav")["Maximum amplitude"], 0)
        self.assertEqual(soxi("lost.wav", "-s"), "22051")

    def test_a_name_with_control_bytes_is_shown_escaped_and_the_error_follows(self):
        # A name read from a file that is no instrument: a NUL cut the
        # warning there, and the error line after it was lost.
        rec = tph.fresh()
        tph.kind(rec, 2, "custom")
        tph.set_string(rec, "Osc2CustomFile", "a\0b\x1b[2J\\c")
        tph.set_real(rec, "DivFact", 0)
        self.instrument("odd.tph", rec)
        r = run("--force", "odd.tph", "odd.wav")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), 'tessaphon-render: warning: odd.tph: oscillator 2\'s custom waveform file '
                                            '"a\\x00b\\x1b[2J\\x5cc" cannot be read; that oscillator stays silent\n'
                                            'tessaphon-render: odd.tph: Invalid floating point operation\n')

    def test_unknown_kind_leaves_the_table_silent(self):
        rec = tph.fresh()
        tph.set_byte(rec, "Osc2Kind", 13)
        self.instrument("k.tph", rec)
        r = self.ok("--force", "k.tph", "k.wav")
        self.assertEqual(r.stderr, b"")
        self.assertEqual(sox_stat("k.wav")["Maximum amplitude"], 0)

    def test_extended_instrument_carries_the_name(self):
        rec = tph.fresh()
        tph.set_string(rec, "InstrName", "A rather long instrument name")
        tph.kind(rec, 1, "triangular")
        self.instrument("n.tph", rec)
        self.ok("n.tph", "n.xi")
        self.ok("n.tph", "n.raw")
        xi_check(self, "n.xi", "n.raw", "A rather long instru")


class Errors(Case):
    def test_errors_name_the_file_and_keep_what_was_there(self):
        self.instrument("short.tph", b"\0" * 100)
        zero_div = tph.fresh()
        tph.set_real(zero_div, "DivFact", 0)
        tph.kind(zero_div, 2, "square")  # a carrier that is not 0 at once: not 0 / 0
        self.instrument("zero.tph", zero_div)
        circle = tph.fresh()
        tph.kind(circle, 1, "circular")
        tph.set_real(circle, "Osc1Param1", tph.Fraction(1, 2))
        self.instrument("circle.tph", circle)
        huge = tph.fresh()
        tph.set_real(huge, "SampleLength", 10 ** 30)
        self.instrument("huge.tph", huge)
        cases = [  # arguments, expected standard error
            (["short.tph", "out.wav"], "tessaphon-render: short.tph: Read beyond end of file\n"),
            (["missing.tph", "out.wav"], "tessaphon-render: missing.tph: File not found\n"),
            (["--force", "zero.tph", "out.wav"], "tessaphon-render: zero.tph: Floating point division by zero\n"),
            (["circle.tph", "out.wav"], "tessaphon-render: circle.tph: Invalid floating point operation\n"),
            (["--force", "huge.tph", "out.wav"], "tessaphon-render: huge.tph: Invalid floating point operation\n"),
            (["--force", "zero.tph", "no/dir/out.wav"], "tessaphon-render: no/dir/out.wav: File not found\n"),
            (["no/dir/out.wav"], "tessaphon-render: no/dir/out.wav: File not found\n"),
        ]
        with open("out.wav", "wb") as f:
            f.write(b"keep me")
        for args, err in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode(), err)
                self.assertEqual(read("out.wav"), b"keep me")
        self.assertEqual(self.files(), ["circle.tph", "huge.tph", "out.wav", "short.tph", "zero.tph"])

    def test_full_disk(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        r = run("/dev/full")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), "tessaphon-render: /dev/full: Disk full\n")

    def test_usage_errors(self):
        cases = [[], ["a.wav", "b.tph", "c"], ["--bogus", "a.wav"], ["--format", "mp3", "a.wav"],
                 ["--format"], ["--length", "abc", "a.wav"], ["--length", "-1", "a.wav"],
                 ["--length", "", "a.wav"], ["--length", "1e", "a.wav"], ["--length", "1.2.3", "a.wav"],
                 ["--length", "inf", "a.wav"], ["--length", "nan", "a.wav"], ["--length", "0x10", "a.wav"],
                 ["--length", " 1", "a.wav"], ["--length", "1e40", "a.wav"], ["--output-dir", "."],
                 ["-x", "a.wav"],
                 # Lengths the program cannot set, and dither that would do nothing.
                 ["--length", "0", "a.wav"], ["--length", "0.00001", "a.wav"], ["--length", "0.0499", "a.wav"],
                 ["--length", "500.01", "a.wav"], ["--length", "1e30", "a.wav"], ["--dither", "a.wav"],
                 ["--dither", "--bits", "16", "a.wav"],
                 # Contradictions, and a file and a folder to standard output.
                 ["--patch", "--no-patch", "a.wav"], ["--no-patch", "--patch", "a.wav"],
                 ["--format", "sfz", "a.tph", "-"]]
        for args in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2)
                self.assertIn(b"Usage: tessaphon-render", r.stderr)
                self.assertEqual(r.stdout, b"")
        self.assertEqual(self.files(), [])

    def test_an_instrument_file_alone_is_not_taken_for_the_output(self):
        for name in ["bell.tph", "BELL.TPH", "sub/pad.Tph"]:
            with self.subTest(name=name):
                path = os.path.join(self.dir, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                self.instrument(name, tph.fresh())
                before = read(path)
                r = run(path)
                self.assertEqual(r.returncode, 2)
                self.assertIn(b"is an instrument file, not an output", r.stderr)
                self.assertEqual(read(path), before)

    def test_help_and_version(self):
        r = self.ok("--help")
        self.assertIn(b"Usage: tessaphon-render", r.stdout)
        self.assertIn(b"--output-dir", r.stdout)
        r = self.ok("--version")
        self.assertRegex(r.stdout.decode(), r"^tessaphon-render \d+\.\d+\n$")


class RefusedInstruments(Case):
    """Files whose size or values the program never writes: refused, naming
    the file and the first bad field, unless --force is given."""

    def test_refused_unless_forced(self):
        with open("junk.tph", "wb") as f:
            f.write(bytes((i * 37 + 11) % 256 for i in range(1000)))
        kind = tph.fresh()
        tph.set_byte(kind, "Osc1Kind", 200)
        freq = tph.fresh()
        tph.set_real(freq, "Osc2Freq", -5)
        self.instrument("kind.tph", kind)
        self.instrument("freq.tph", freq)
        self.instrument("long.tph", bytes(tph.fresh()) + b"more")
        cases = [("junk.tph", "size 1000 bytes, not 456"), ("kind.tph", "Osc1Kind 200 is no waveform"),
                 ("freq.tph", "Osc2Freq -5 is not above 0 and at most 32000"), ("long.tph", "size 460 bytes, not 456")]
        for name, why in cases:
            with self.subTest(name=name):
                r = run(name, "out.wav")
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode(), f"tessaphon-render: {name}: not a Tessaphon instrument: {why} "
                                                    "(--force renders it anyway)\n")
                self.assertFalse(os.path.exists("out.wav"))
        # Forced, the longer file renders from its first 456 bytes.
        self.ok("--force", "long.tph", "forced.wav")
        self.ok("fresh.wav")
        self.assertEqual(read("forced.wav"), read("fresh.wav"))
        # In a batch the refused ones fail and the rest are written.
        self.instrument("bell.tph", tph.bell())
        r = run("--output-dir", "out", "junk.tph", "bell.tph", "kind.tph")
        self.assertEqual(r.returncode, 1)
        self.assertEqual([line.split(": ")[1] for line in r.stderr.decode().splitlines()], ["junk.tph", "kind.tph"])
        self.assertEqual(os.listdir("out"), ["bell.wav"])

    def test_a_loop_past_the_end_counts_the_real_values(self):
        # 48695.774308 s: 2^31 - 1 values and one more, past a 32-bit count.
        rec = tph.fresh()
        tph.set_real(rec, "SampleLength", tph.Fraction("48695.774308"))
        self.instrument("vast.tph", rec)
        r = run("--force", "--format", "xi", "--loop", "0:2147483649", "vast.tph", "v.xi")
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"ends past the end of the sample (2147483648 values)", r.stderr)
        self.assertFalse(os.path.exists("v.xi"))


class NotRegularOutputs(Case):
    """Outputs that are no regular file: nothing hangs, nothing is replaced."""

    def test_a_fifo_without_a_reader_fails_at_once(self):
        os.mkfifo("out.fifo")
        for args in (["out.fifo"], ["--format", "raw", "out.fifo"]):
            with self.subTest(args=args):
                start = time.monotonic()
                r = run(*args, timeout=10)
                self.assertLess(time.monotonic() - start, 1.0)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode(),
                                 'tessaphon-render: out.fifo: Nothing is reading from the pipe "out.fifo"\n')
                self.assertEqual(self.files(), ["out.fifo"])
                self.assertTrue(stat.S_ISFIFO(os.stat("out.fifo").st_mode))

    def test_a_fifo_with_a_reader_devices_folders_and_sockets(self):
        self.ok("file.wav")
        os.mkfifo("out.fifo")
        received = []
        reader = threading.Thread(target=lambda: received.append(read("out.fifo")))
        reader.start()
        r = None
        for _ in range(500):  # until the reader has opened its end
            r = run("out.fifo")
            if r.returncode == 0:
                break
            time.sleep(0.002)
        reader.join(10)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(received, [read("file.wav")])
        self.ok("/dev/null")
        os.mkdir("folder")
        sock = socket.socket(socket.AF_UNIX)
        sock.bind("out.sock")
        try:
            for output, err in (("folder", "File access denied"),
                                ("out.sock", '"out.sock" is a socket, not a file')):
                with self.subTest(output=output):
                    r = run(output, timeout=10)
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(), f"tessaphon-render: {output}: {err}\n")
        finally:
            sock.close()
        self.assertEqual(self.files(), ["file.wav", "folder", "out.fifo", "out.sock"])
        self.assertEqual(os.listdir("folder"), [])


class OutputDir(Case):
    def test_an_output_that_is_one_of_the_inputs_is_not_written(self):
        os.mkdir("D")
        self.instrument("D/pad.wav", tph.pad())  # an instrument under a sample's name
        self.instrument("D/bell.tph", tph.bell())
        os.link("D/pad.wav", "D/hard.tph")
        os.symlink("pad.wav", "D/soft.wav")
        self.instrument("bass.tph", tph.bass())
        r = run("--output-dir", "D", "D/pad.wav", "D/bell.tph", "bass.tph")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(),
                         "tessaphon-render: D/pad.wav: the output D/pad.wav is the input file D/pad.wav; "
                         "not rendered\n")
        self.assertEqual(read("D/pad.wav"), bytes(tph.pad()))
        self.ok("D/bell.tph", "bell-alone.wav")
        self.assertEqual(read("D/bell.wav"), read("bell-alone.wav"))
        self.assertTrue(os.path.exists("D/bass.wav"))
        # By file, not by name: another spelling, a hard link, a symbolic
        # link, and the two-file form.
        cases = [
            (["--output-dir", "./D/", "D/pad.wav"], "D/pad.wav", "./D/pad.wav", "D/pad.wav"),
            (["--output-dir", "D", "x/pad.tph", "D/hard.tph"], "x/pad.tph", "D/pad.wav", "D/hard.tph"),
            (["--output-dir", "D", "D/soft.wav"], "D/soft.wav", "D/soft.wav", "D/soft.wav"),
            (["D/hard.tph", "D/pad.wav"], "D/hard.tph", "D/pad.wav", "D/hard.tph"),
            (["--format", "raw", "D/soft.wav", "D/./pad.wav"], "D/soft.wav", "D/./pad.wav", "D/soft.wav"),
        ]
        for args, skipped, output, input_ in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 1)
                self.assertIn(f"tessaphon-render: {skipped}: the output {output} is the input file {input_}; "
                              "not rendered\n", r.stderr.decode())
                self.assertEqual(read("D/pad.wav"), bytes(tph.pad()))
                self.assertTrue(os.path.islink("D/soft.wav"))
        self.assertEqual(sorted(os.listdir("D")), ["bass.wav", "bell.tph", "bell.wav", "hard.tph", "hard.wav",
                                                   "pad.wav", "soft.wav"])


    def test_many_instruments_one_failing(self):
        os.mkdir("out")
        self.instrument("bell.tph", tph.bell())
        self.instrument("broken.tph", b"\0" * 10)
        self.instrument("pad.v2.tph", tph.pad())
        r = run("--output-dir", "out", "bell.tph", "broken.tph", "pad.v2.tph")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), "tessaphon-render: broken.tph: Read beyond end of file\n")
        self.assertEqual(sorted(os.listdir("out")), ["bell.wav", "pad.v2.wav"])
        self.ok("bell.tph", "bell-alone.wav")
        self.assertEqual(read("out/bell.wav"), read("bell-alone.wav"))

    def test_a_second_instrument_of_the_same_name_is_refused(self):
        os.mkdir("out")
        for d in ("a", "b", "c", "d"):
            os.mkdir(d)
        self.instrument("a/bell.tph", tph.bell())
        self.instrument("b/bell.tph", tph.pad())
        self.instrument("c/pluck.tph", tph.pluck())
        self.instrument("d/bell.TPH", tph.bass())
        r = run("--output-dir", "out", "a/bell.tph", "b/bell.tph", "c/pluck.tph", "d/bell.TPH")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(),
                         "tessaphon-render: b/bell.tph: out/bell.wav is already the output of a/bell.tph; "
                         "not rendered\n"
                         "tessaphon-render: d/bell.TPH: out/bell.wav is already the output of a/bell.tph; "
                         "not rendered\n")
        self.assertEqual(sorted(os.listdir("out")), ["bell.wav", "pluck.wav"])
        self.ok("a/bell.tph", "bell-alone.wav")
        self.assertEqual(read("out/bell.wav"), read("bell-alone.wav"))
        self.ok("c/pluck.tph", "pluck-alone.wav")
        self.assertEqual(read("out/pluck.wav"), read("pluck-alone.wav"))
        # The name stays taken when its first instrument fails, so which
        # instrument a name stands for does not depend on what rendered.
        self.instrument("a/bell.tph", b"\0" * 10)
        r = run("--format", "raw", "--output-dir", "out", "a/bell.tph", "b/bell.tph")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(),
                         "tessaphon-render: a/bell.tph: Read beyond end of file\n"
                         "tessaphon-render: b/bell.tph: out/bell.raw is already the output of a/bell.tph; "
                         "not rendered\n")
        self.assertEqual(sorted(os.listdir("out")), ["bell.wav", "pluck.wav"])

    def test_format_and_length_apply_to_each(self):
        os.mkdir("xi")
        self.instrument("a.tph", tph.bass())
        self.instrument("b.TPH", tph.pluck())
        self.ok("--format", "xi", "--length", "0.25", "--output-dir", "xi", "a.tph", "b.TPH")
        self.assertEqual(sorted(os.listdir("xi")), ["a.xi", "b.xi"])
        for name in ("a", "b"):
            self.assertEqual(os.path.getsize(f"xi/{name}.xi"), 338 + 2 * 11026)

    def test_missing_folder_is_made_or_one_message_says_why_not(self):
        self.instrument("a.tph", tph.bass())
        self.ok("--output-dir", "nowhere/deeper", "a.tph")
        self.assertEqual(os.listdir("nowhere/deeper"), ["a.wav"])
        self.instrument("file", b"x")
        for folder, why in (("file/sub", "Not a directory"), ("file", "Not a directory")):
            with self.subTest(folder=folder):
                r = run("--output-dir", folder, "a.tph", "a.tph")
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode(),
                                 f"tessaphon-render: {folder}: the output folder cannot be made: {why}\n")
        self.assertEqual(self.files(), ["a.tph", "file", "nowhere"])


if __name__ == "__main__":
    RENDER = os.path.abspath(sys.argv[1])
    XI_CHECK = sys.argv[2] if sys.argv[2] == "-" else os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"])
