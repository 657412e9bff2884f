#!/usr/bin/env python3
"""tessaphon-render stopped from outside: signals during a rendering or a
batch, readers that go away, inputs that change while a batch runs. Nothing
is left half written, old outputs are kept, the exit status says what
happened.

    stops_cli_test.py TESSAPHON-RENDER
"""
import os
import signal
import stat
import subprocess
import sys
import threading
import time
import unittest

import render_cli_test as cli
from render_cli_test import read, run, tph

STOPS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def temporaries(folder):
    return [n for n in os.listdir(folder) if n.startswith(".tph-")]


def writing(pid, folder):
    """Whether the process holds a file open in `folder` for writing."""
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        return False
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}").startswith(folder + "/"):
                return True
        except OSError:
            pass
    return False


class Signals(cli.Case):
    def start_and_stop(self, sig, args, folder, named):
        env = dict(os.environ)
        if named:
            env["TESSAPHON_NAMED_TEMPORARIES"] = "1"
        p = subprocess.Popen([cli.RENDER, "--force", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=env)
        deadline = time.monotonic() + 20
        while not writing(p.pid, folder) and p.poll() is None and time.monotonic() < deadline:
            time.sleep(0.002)
        self.assertIsNone(p.poll(), "the rendering ended before it could be stopped")
        p.send_signal(sig)
        out, err = p.communicate(timeout=20)
        return p.returncode, err.decode()

    def test_a_stopped_rendering_or_batch_leaves_nothing_and_keeps_old_outputs(self):
        self.instrument("long.tph", tph.never_settling(500))
        os.mkdir("out")
        for i in range(4):
            self.instrument(f"b{i}.tph", tph.never_settling(200))
        self.instrument("out/b0.wav", b"old sample")
        self.instrument("old.wav", b"old sample")
        batch = ["--jobs", "4", "--output-dir", "out"] + [f"b{i}.tph" for i in range(4)]
        for named in (False, True):
            for sig in STOPS:
                for args, folder in ((["--jobs", "1", "long.tph", "old.wav"], self.dir),
                                     (batch, os.path.join(self.dir, "out"))):
                    with self.subTest(named=named, sig=sig.name, batch=folder != self.dir):
                        code, err = self.start_and_stop(sig, args, folder, named)
                        self.assertEqual(code, 128 + sig)
                        self.assertEqual(err.count("\n"), 1, err)
                        self.assertIn(sig.name, err)
                        self.assertEqual(temporaries(self.dir), [])
                        self.assertEqual(temporaries("out"), [])
                        self.assertEqual(read("old.wav"), b"old sample")
                        self.assertEqual(read("out/b0.wav"), b"old sample")

    def test_a_stopped_sfz_takes_away_the_sample_folder_it_made(self):
        self.instrument("pad.tph", tph.pad())
        os.mkdir("kept")
        self.instrument("kept/old.ogg", b"old sample")
        for named in (False, True):
            for name, before in (("made", None), ("kept", ["old.ogg"])):
                with self.subTest(named=named, folder=name):
                    args = ["--length", "120", "--sfz-samples", "ogg", "pad.tph", name + ".sfz"]
                    code, err = self.start_and_stop(signal.SIGTERM, args, os.path.join(self.dir, name), named)
                    self.assertEqual(code, 128 + signal.SIGTERM, err)
                    self.assertFalse(os.path.exists(name + ".sfz"))
                    self.assertEqual(sorted(os.listdir(name)) if os.path.exists(name) else None, before)
                    self.assertEqual(temporaries(self.dir), [])
        self.assertEqual(read("kept/old.ogg"), b"old sample")


class Pipes(cli.Case):
    def test_standard_output_that_nobody_reads_any_more(self):
        for args in (["-"], ["--length", "3", "--format", "raw", "-"]):
            with self.subTest(args=args):
                r, w = os.pipe()
                os.close(r)
                p = subprocess.run([cli.RENDER, *args], stdout=w, stderr=subprocess.PIPE, timeout=20)
                os.close(w)
                self.assertEqual(p.returncode, 1)
                self.assertEqual(p.stderr.decode(), "tessaphon-render: nothing is reading from - any more\n")
        # Through a shell pipe as a user would: head takes 100 bytes and goes.
        p = subprocess.run(f"'{cli.RENDER}' --length 5 - | head -c 100 >/dev/null; echo ${{PIPESTATUS[0]}}",
                           shell=True, executable="/bin/bash", capture_output=True, text=True, timeout=20)
        self.assertEqual(p.stdout, "1\n")
        self.assertEqual(p.stderr, "tessaphon-render: nothing is reading from - any more\n")

    def test_in_a_batch_only_the_output_whose_reader_quit_fails(self):
        os.mkdir("out")
        names = ["a", "b", "c", "d"]
        for n in names:
            self.instrument(f"{n}.tph", tph.pad())  # 3 s: more than a pipe holds
        os.mkfifo("out/b.wav")
        reader = os.open("out/b.wav", os.O_RDONLY | os.O_NONBLOCK)
        p = subprocess.Popen([cli.RENDER, "--output-dir", "out", *[f"{n}.tph" for n in names]],
                             stderr=subprocess.PIPE)
        got = b""
        deadline = time.monotonic() + 20
        while not got and time.monotonic() < deadline:
            try:
                got = os.read(reader, 100)
            except BlockingIOError:
                pass
            time.sleep(0.001)
        os.close(reader)
        err = p.communicate(timeout=20)[1].decode()
        self.assertTrue(got.startswith(b"RIFF"))
        self.assertEqual(p.returncode, 1)
        self.assertEqual(err, "tessaphon-render: nothing is reading from out/b.wav any more\n")
        self.assertEqual(sorted(os.listdir("out")), ["a.wav", "b.wav", "c.wav", "d.wav"])
        self.assertTrue(stat.S_ISFIFO(os.stat("out/b.wav").st_mode))
        self.ok("a.tph", "alone.wav")
        for n in ("a", "c", "d"):
            self.assertEqual(read(f"out/{n}.wav"), read("alone.wav"))


class ChangingInputs(cli.Case):
    def test_an_input_changed_during_a_batch_is_rendered_as_it_was_read(self):
        # Each input flips between a 3 s and a 0.5 s instrument; a loop to
        # value 30000 fits only the first. Read once, a batch sees each
        # input one way: all written, or a usage error before any is.
        os.mkdir("out")
        for kind, record in (("long", tph.pad()), ("short", tph.pluck())):
            self.instrument(f"{kind}.rec", record)
        files = [f"i{k}.tph" for k in range(8)]
        for f in files:
            self.instrument(f, tph.pad())
        stop = threading.Event()

        def flip():
            k = 0
            while not stop.is_set():
                for f in files:
                    with open("next", "wb") as out:
                        out.write(read("short.rec" if k % 2 else "long.rec"))
                    os.replace("next", f)
                k += 1

        flipper = threading.Thread(target=flip)
        flipper.start()
        outcomes = set()
        try:
            for _ in range(15):
                r = run("--format", "xi", "--loop", "100:30000", "--output-dir", "out", *files, timeout=60)
                outcomes.add(r.returncode)
                written = sorted(os.listdir("out"))
                self.assertEqual(temporaries("out"), [])
                if r.returncode == 0:
                    self.assertEqual(written, sorted(f.replace(".tph", ".xi") for f in files))
                else:
                    self.assertEqual(r.returncode, 2, r.stderr.decode())
                    self.assertEqual(written, [])
                for n in written:
                    os.remove(os.path.join("out", n))
        finally:
            stop.set()
            flipper.join()
        self.assertLessEqual(outcomes, {0, 2})


if __name__ == "__main__":
    cli.RENDER = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"])
