#!/usr/bin/env python3
"""The window program's command line, run as the user would: --help and
--version without a display, usage errors, and no display at all.

    gui_cli_test.py TESSAPHON
"""
import os
import select
import stat
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None


def run(args, **env_changes):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(env_changes)
    return subprocess.run([PROGRAM] + args, env=env, capture_output=True,
                          text=True, timeout=60)


class CommandLine(unittest.TestCase):
    def test_help_and_version_need_no_display(self):
        for args in (["--help"], ["-h"], ["--help", "bell.tph"]):
            with self.subTest(args=args):
                r = run(args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith(
                    "Usage: tessaphon [--help] [--version] [FILE.tph]\n"))
                self.assertEqual(r.stderr, "")
        for args in (["--version"], ["-v"]):
            with self.subTest(args=args):
                r = run(args)
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (0, "tessaphon 0.93\n", ""))

    def test_usage_errors_exit_2_with_the_usage_on_stderr(self):
        for args in (["--frobnicate"], ["-x"], ["a.tph", "b.tph"]):
            with self.subTest(args=args):
                r = run(args, DISPLAY=":0")
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, "")
                self.assertTrue(r.stderr.startswith("tessaphon: "))
                self.assertIn("Usage: tessaphon", r.stderr)

    def test_without_a_display_one_line_and_exit_1(self):
        # Neither display named, and one named that is not there (Qt's own
        # abort would give status 134 and several lines).
        for env in ({}, {"DISPLAY": ":97"}, {"QT_QPA_PLATFORM": "xcb", "DISPLAY": ":97"}):
            for args in ([], ["bell.tph"]):
                with self.subTest(env=env, args=args):
                    r = run(args, **env)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    lines = [l for l in r.stderr.splitlines()
                             if not l.startswith("QStandardPaths:")]
                    self.assertEqual(len(lines), 1, r.stderr)
                    self.assertTrue(lines[0].startswith("tessaphon: "), lines[0])
                    self.assertIn("display", lines[0])


class KeptFiles(unittest.TestCase):
    def test_a_fifo_for_the_settings_file_neither_holds_the_start_nor_is_replaced(self):
        with tempfile.TemporaryDirectory() as home:
            config = os.path.join(home, "config")
            os.makedirs(os.path.join(config, "Tessaphon"))
            fifo = os.path.join(config, "Tessaphon", "Tessaphon.conf")
            os.mkfifo(fifo)
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env.update(HOME=home, XDG_CONFIG_HOME=config,
                       XDG_CACHE_HOME=os.path.join(home, "cache"),
                       QT_QPA_PLATFORM="offscreen")
            p = subprocess.Popen([PROGRAM], env=env, stderr=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, text=True)
            said = ""
            try:
                deadline = time.monotonic() + 30
                while "settings cannot be read" not in said and time.monotonic() < deadline:
                    if select.select([p.stderr], [], [], 1)[0]:
                        line = p.stderr.readline()
                        if not line:
                            break
                        said += line
            finally:
                p.terminate()
                p.wait(timeout=30)
            self.assertIn("tessaphon: The settings cannot be read: " + fifo +
                          " is a pipe (FIFO), not a file.", said)
            self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
