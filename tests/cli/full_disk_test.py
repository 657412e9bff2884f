#!/usr/bin/env python3
"""tessaphon-render when the disk fills up: standard output on /dev/full and
a small tmpfs of its own (mounted when running as root) that an old sample
has half filled. The error is "Disk full", the exit status 1, no partial file
is left and the old file is kept.

    full_disk_test.py TESSAPHON-RENDER
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

RENDER = None
PRESETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "presets")


def run(*args, **kw):
    return subprocess.run([RENDER, *args], capture_output=True, **kw)


class FullDisk(unittest.TestCase):
    def test_standard_output_on_a_full_device(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        with open("/dev/full", "wb") as full:
            r = subprocess.run([RENDER, "-"], stdout=full, stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), "tessaphon-render: standard output: Disk full\n")

    def test_a_full_file_system_keeps_the_old_file(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        top = tempfile.mkdtemp(prefix="tph-full-")
        self.addCleanup(shutil.rmtree, top, True)
        mnt = os.path.join(top, "mnt")
        os.mkdir(mnt)
        m = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tph-full-disk", mnt],
                           capture_output=True, text=True)
        if m.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + m.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", mnt])

        old = os.path.join(mnt, "old.wav")
        with open(old, "wb") as f:
            f.write(b"k" * 32768)  # leaves 32 KiB; a half-second sample needs 44146 bytes
        # FLAC and Ogg Vorbis compress: five seconds of them still fill it.
        for fmt, longer in (("wav", []), ("raw", []), ("xi", []), ("flac", ["--length", "5"]),
                            ("ogg", ["--length", "5"])):
            for target in ("old.wav", "new.wav"):
                with self.subTest(fmt=fmt, target=target):
                    path = os.path.join(mnt, target)
                    r = run("--format", fmt, *longer, path)
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(), f"tessaphon-render: {path}: Disk full\n")
                    self.assertEqual(os.listdir(mnt), ["old.wav"])
                    with open(old, "rb") as f:
                        self.assertEqual(f.read(), b"k" * 32768)
        # In an output folder too: the failing file leaves nothing behind.
        bell = os.path.join(top, "bell.tph")
        shutil.copy(os.path.join(PRESETS, "bell.tph"), bell)
        r = run("--output-dir", mnt, bell)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), f"tessaphon-render: {mnt}/bell.wav: Disk full\n")
        self.assertEqual(os.listdir(mnt), ["old.wav"])
        os.remove(old)
        r = run(os.path.join(mnt, "new.wav"))
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertEqual(os.path.getsize(os.path.join(mnt, "new.wav")), 44146)


if __name__ == "__main__":
    RENDER = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"])
