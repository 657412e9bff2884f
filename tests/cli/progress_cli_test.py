#!/usr/bin/env python3
"""tessaphon-render's progress line: on a terminal (a pty) a job that runs
past a second shows it, rewritten in place and taken away at the end, with
messages kept whole beside it; nothing when standard error is not a
terminal, with --quiet, or for a short job. An output that is a FIFO the
test reads late holds the job up for as long as needed.

    progress_cli_test.py TESSAPHON-RENDER
"""
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "presets"))
import make_presets as tph  # noqa: E402

RENDER = None
LINE = re.compile(r"tessaphon-render: (\d+)/(\d+) files(, [\d.]+ files/s, \d+:\d\d left)?")


def drain(fd, into):
    while True:
        try:
            data = os.read(fd, 4096)
        except OSError:  # the pty's other side has closed
            return
        if not data:
            return
        into.extend(data)


class ProgressLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-progress-")
        self.out = os.path.join(self.dir, "out")
        os.mkdir(self.out)
        self.sources = []
        long = tph.fresh()
        tph.length(long, 100)  # 5 s: more than a pipe holds
        for name, rec in (("a", tph.fresh()), ("b", long), ("junk", b"x" * 10), ("c", tph.fresh())):
            path = os.path.join(self.dir, name + ".tph")
            with open(path, "wb") as f:
                f.write(rec)
            self.sources.append(path)
        self.fifo = os.path.join(self.out, "b.wav")
        os.mkfifo(self.fifo)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def render(self, *extra, terminal=True, hold=1.6, stop=False):
        """Runs a batch whose second output is read only after `hold`
        seconds; gives the exit status and what reached standard error."""
        args = [RENDER, "--jobs", "1", "--output-dir", self.out, *extra, *self.sources]
        got = bytearray()
        # Open, so that the output is taken, but not read from yet.
        fifo = os.open(self.fifo, os.O_RDONLY | os.O_NONBLOCK) if os.path.exists(self.fifo) else None
        if terminal:
            master, slave = pty.openpty()
            p = subprocess.Popen(args, stderr=slave, stdout=subprocess.DEVNULL)
            os.close(slave)
            reader = threading.Thread(target=drain, args=(master, got))
        else:
            p = subprocess.Popen(args, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
            reader = threading.Thread(target=lambda: got.extend(p.stderr.read()))
        reader.start()
        time.sleep(hold)
        if stop:
            p.send_signal(signal.SIGINT)
        elif fifo is not None:
            os.set_blocking(fifo, True)
            while os.read(fifo, 65536):
                pass
        code = p.wait(timeout=60)
        if fifo is not None:
            os.close(fifo)
        reader.join(timeout=60)
        if terminal:
            os.close(master)
        else:
            p.stderr.close()
        return code, got.decode()

    def test_a_long_job_on_a_terminal_shows_the_line_and_takes_it_away(self):
        code, err = self.render()
        self.assertEqual(code, 1, err)  # the junk instrument
        # The terminal turns "\n" into "\r\n".
        parts = err.replace("\r\n", "\n").split("\r")
        shown = [LINE.fullmatch(p.rstrip(" ")) for p in parts if p.strip() and "junk" not in p]
        self.assertTrue(shown and all(shown), parts)
        self.assertEqual(shown[0].group(1, 2), ("1", "4"))
        self.assertEqual(shown[-1].group(2), "4")
        # Taken away at the end: blanks over the line, then back to its start.
        self.assertRegex(err, r"\r +\r$")
        # The message of the refused file is a line of its own.
        [message] = [p for p in parts if "junk" in p]
        self.assertRegex(message, r"^tessaphon-render: .*junk\.tph: .*\n$")
        self.assertEqual(sorted(os.listdir(self.out)), ["a.wav", "b.wav", "c.wav"])

    def test_one_file_of_many_zones_counts_its_zones(self):
        rec = tph.fresh()
        tph.length(rec, 400)  # 20 s a zone: several seconds for them all
        src = os.path.join(self.dir, "zones.tph")
        with open(src, "wb") as f:
            f.write(rec)
        master, slave = pty.openpty()
        p = subprocess.Popen([RENDER, "--jobs", "1", "--rate", "8000", "--zones", "C-1:C-9/1", src,
                              os.path.join(self.dir, "z.iti")],
                             stderr=slave, stdout=subprocess.DEVNULL)
        os.close(slave)
        got = bytearray()
        reader = threading.Thread(target=drain, args=(master, got))
        reader.start()
        code = p.wait(timeout=120)
        reader.join(timeout=60)
        os.close(master)
        err = got.decode()
        self.assertEqual(code, 0, err)
        zones = re.compile(r"tessaphon-render: (\d+)/97 zones(, [\d.]+ zones/s, \d+:\d\d left)?")
        shown = [zones.fullmatch(p.rstrip(" ")) for p in err.split("\r") if p.strip()]
        self.assertTrue(shown and all(shown), err)
        self.assertRegex(err, r"\r +\r$")

    def test_nothing_when_quiet_or_not_a_terminal(self):
        for extra, terminal in (((), False), (("--quiet",), True)):
            with self.subTest(extra=extra, terminal=terminal):
                code, err = self.render(*extra, terminal=terminal)
                self.assertEqual(code, 1)
                self.assertNotIn("files", err)
                self.assertNotIn("\r", err.replace("\r\n", "\n"))
                self.assertRegex(err, r"junk\.tph")

    def test_nothing_for_a_short_job(self):
        os.remove(self.fifo)
        code, err = self.render(hold=0)
        self.assertEqual(code, 1)
        self.assertNotIn("files", err)

    def test_a_stop_says_so_below_the_line(self):
        code, err = self.render(stop=True)
        self.assertEqual(code, 128 + signal.SIGINT)
        # Below the line, not over it.
        last = err.replace("\r\n", "\n").split("\r")[-1]
        self.assertRegex(last, r"^tessaphon-render: 1/4 files.* left\ntessaphon-render: stopped by SIGINT; [^\n]*\n$")


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
