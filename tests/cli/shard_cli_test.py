#!/usr/bin/env python3
"""tessaphon-render --shard K/N: the N parts of a job together write exactly
the files of the whole job, each part is the contiguous range the help
states, each part's manifest lists its own files, and junk is a usage error.

    shard_cli_test.py TESSAPHON-RENDER
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "presets"))
import make_presets as tph  # noqa: E402

RENDER = None


def run(*args):
    return subprocess.run([RENDER, *args], capture_output=True, text=True)


def files(folder):
    result = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result


def manifest_files(path):
    with open(path, encoding="utf-8") as f:
        return [os.path.basename(json.loads(line)["file"]) for line in f]


class Shards(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-shard-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def test_the_parts_of_a_random_job_are_the_whole_job(self):
        job = ("--random", "1:200", "--length", "0.05")
        r = run(*job, "--output-dir", self.path("whole"), "--manifest", self.path("whole.jsonl"))
        self.assertEqual(r.returncode, 0, r.stderr)
        listed = []
        for k in range(1, 5):
            part = self.path(f"part{k}")
            r = run(*job, "--shard", f"{k}/4", "--output-dir", self.path("parts"),
                    "--manifest", part + ".jsonl", "--jobs", "2")
            self.assertEqual(r.returncode, 0, r.stderr)
            names = manifest_files(part + ".jsonl")
            self.assertEqual(names, [f"random-1-{i}.wav" for i in range(50 * (k - 1) + 1, 50 * k + 1)])
            listed += names
        self.assertEqual(files(self.path("parts")), files(self.path("whole")))
        self.assertEqual(listed, manifest_files(self.path("whole.jsonl")))

    def test_the_parts_of_variations_are_all_variations(self):
        src = self.path("pad.tph")
        with open(src, "wb") as f:
            f.write(tph.fresh())
        os.mkdir(self.path("whole"))
        os.mkdir(self.path("parts"))
        r = run("--variations", "5", "--seed", "90", src, self.path("whole", "pad.wav"))
        self.assertEqual(r.returncode, 0, r.stderr)
        seeds = []
        for k in (1, 2):
            m = self.path(f"part{k}.jsonl")
            r = run("--variations", "5", "--seed", "90", "--shard", f"{k}/2", src, self.path("parts", "pad.wav"),
                    "--manifest", m)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(m, encoding="utf-8") as f:
                lines = [json.loads(line) for line in f]
            self.assertEqual({l["instrument"] for l in lines}, {src})
            seeds += [l["seed"] for l in lines]
        self.assertEqual(seeds, [90, 91, 92, 93, 94])
        self.assertEqual(files(self.path("parts")), files(self.path("whole")))
        self.assertEqual(len(files(self.path("whole"))), 5)

    def test_a_batch_is_cut_into_contiguous_parts_larger_ones_last(self):
        sources = []
        for i in range(7):
            rec = tph.fresh()
            tph.frequency(rec, 2, 100 + 10 * i)
            tph.length(rec, 2)
            sources.append(self.path(f"i{i}.tph"))
            with open(sources[-1], "wb") as f:
                f.write(rec)
        cases = [
            ("1/3", ["i0", "i1"]), ("2/3", ["i2", "i3"]), ("3/3", ["i4", "i5", "i6"]),
            ("1/1", [f"i{i}" for i in range(7)]), ("7/7", ["i6"]),
            ("1/9", []), ("2/9", ["i0"]), ("9/9", ["i6"]),
        ]
        for shard, want in cases:
            with self.subTest(shard=shard):
                out = self.path("out" + shard.replace("/", "of"))
                r = run("--shard", shard, "--output-dir", out, *sources)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(sorted(os.listdir(out)), [w + ".wav" for w in want])

    def test_failures_belong_to_the_part_that_holds_them(self):
        good = self.path("a.tph")
        with open(good, "wb") as f:
            f.write(tph.fresh())
        junk = self.path("junk.tph")
        with open(junk, "wb") as f:
            f.write(b"x" * 10)
        out = self.path("out")
        first, second = run("--shard", "1/2", "--output-dir", out, good, junk), run("--shard", "2/2", "--output-dir", out, good, junk)
        self.assertEqual((first.returncode, first.stderr), (0, ""))
        self.assertEqual(second.returncode, 1)
        self.assertIn("junk.tph", second.stderr)
        self.assertEqual(os.listdir(out), ["a.wav"])

    def test_junk_is_a_usage_error(self):
        for value in ("0/4", "5/4", "1/0", "0/0", "1/", "/4", "a/4", "1/4/2", "1.5/4", "-1/4", "1/1000001", ""):
            with self.subTest(value=value):
                r = run("--random", "1:4", "--output-dir", self.path("out"), "--shard", value)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("bad --shard value", r.stderr)
        r = run("--shard", "1/2", self.path("x.wav"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("--shard needs --random, --variations or --output-dir", r.stderr)
        self.assertEqual(os.listdir(self.dir), [])


if __name__ == "__main__":
    RENDER = sys.argv.pop(1)
    unittest.main()
