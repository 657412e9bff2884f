#!/usr/bin/env python3
"""tessaphon-render --jobs: any number of threads gives the files, messages
and exit status of one thread, for a single rendering and for a batch.

    render_jobs_test.py TESSAPHON-RENDER
"""
import os
import sys
import unittest

import render_cli_test as cli
from render_cli_test import read, run, tph


class Jobs(cli.Case):
    def test_a_batch_gives_the_same_files_and_messages_in_the_same_order(self):
        for d in ("a", "b", "one", "four"):
            os.mkdir(d)
        zero_div = tph.fresh()
        tph.set_real(zero_div, "DivFact", 0)
        tph.kind(zero_div, 2, "square")
        tph.length(zero_div, 20)
        silent = tph.pad()
        tph.kind(silent, 1, "custom")
        tph.set_string(silent, "Osc1CustomFile", "no-such-wave.raw")
        slow_fault = tph.fresh()  # Round(Osc1Freq x counter) leaves 32 bits in the third block
        tph.set_real(slow_fault, "Osc2Freq", 1)
        tph.sliding(slow_fault, True, up=True)
        tph.set_real(slow_fault, "SlideRatio", 1)
        tph.length(slow_fault, 40)
        files = [
            self.instrument("a/bell.tph", tph.bell()),
            self.instrument("broken.tph", b"\0" * 10),
            self.instrument("pad.tph", tph.pad()),
            self.instrument("zero.tph", zero_div),
            self.instrument("b/bell.tph", tph.bass()),  # the name a/bell.tph has
            self.instrument("silent.tph", silent),
            "missing.tph",
            self.instrument("evolving.tph", tph.never_settling(4)),
            self.instrument("slow.tph", slow_fault),
            self.instrument("pluck.tph", tph.pluck()),
        ] + [self.instrument(f"pad{i}.tph", tph.pad()) for i in range(8)]
        # Values the program never writes, so that the faults are the renderer's.
        one = run("--force", "--jobs", "1", "--output-dir", "one", *files)
        four = run("--force", "--jobs", "4", "--output-dir", "four", *files)
        self.assertEqual(one.returncode, 1)
        self.assertEqual(four.returncode, 1)
        self.assertEqual(four.stderr.decode().replace("four/", "one/"), one.stderr.decode())
        messages = one.stderr.decode().splitlines()
        self.assertEqual([m.split(": ")[1] if "warning" not in m else "warning" for m in messages],
                         ["broken.tph", "zero.tph", "b/bell.tph", "warning", "missing.tph", "slow.tph"])
        written = sorted(os.listdir("one"))
        self.assertEqual(sorted(os.listdir("four")), written)
        self.assertEqual(len(written), 13)
        for name in written:
            with self.subTest(name=name):
                self.assertEqual(read(f"four/{name}"), read(f"one/{name}"))

    def test_options_an_instrument_cannot_take_stop_the_batch_before_anything_is_written(self):
        # bass.tph is 1 s long: a loop to value 50000 is a usage error there.
        files = [self.instrument("pad.tph", tph.pad()), self.instrument("bass.tph", tph.bass())] + [
            self.instrument(f"pad{i}.tph", tph.pad()) for i in range(6)]
        outcomes = []
        for jobs in ("1", "4"):
            os.mkdir(jobs)
            r = run("--jobs", jobs, "--format", "xi", "--loop", "100:50000", "--output-dir", jobs, *files)
            outcomes.append((r.returncode, r.stderr, sorted(os.listdir(jobs))))
        self.assertEqual(outcomes[0][0], 2)
        self.assertIn(b"--loop 100:50000", outcomes[0][1])
        self.assertEqual(outcomes[0][2], [])
        self.assertEqual(outcomes[1], outcomes[0])

    def test_a_long_rendering_is_the_same_on_every_number_of_threads(self):
        self.instrument("evolving.tph", tph.never_settling(20))
        self.ok("--force", "--jobs", "1", "evolving.tph", "one.xi")
        first = read("one.xi")
        for jobs in (["--jobs", "2"], ["--jobs=7"], ["--jobs", "15"], []):
            with self.subTest(jobs=jobs):
                self.ok(*jobs, "--force", "evolving.tph", "many.xi")
                self.assertEqual(read("many.xi"), first)

    def test_bad_numbers_of_threads(self):
        for value in ("0", "-1", "abc", "1.5", "", " 2", "2x", "257", "99999999999999999999"):
            with self.subTest(value=value):
                r = run("--jobs", value, "a.wav")
                self.assertEqual(r.returncode, 2)
                self.assertIn(b"--jobs", r.stderr)
        self.assertEqual(self.files(), [])


if __name__ == "__main__":
    cli.RENDER = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"])
