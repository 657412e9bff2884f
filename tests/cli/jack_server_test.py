#!/usr/bin/env python3
"""scripts/jack-test-server: the MIDI tests' JACK server lives as long as the
process that started it, and no longer, however that process ends.

    jack_server_test.py SCRIPT
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from test_support import SKIPPED, missing

SCRIPT = None


def live(pid):
    """Whether the process runs (a zombie waiting to be reaped does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


def processes_naming(text):
    """The running processes whose command line holds `text`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if text.encode() in f.read() and live(pid):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def until(condition, seconds=20):
    """Waits for the condition, giving up after `seconds`; whether it came."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


class JackTestServer(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="tph-jack-")
        # The server's name is made from the folder's: one of this run's own.
        self.dir = os.path.join(self.tmp.name, os.path.basename(self.tmp.name))
        self.parents = []

    def tearDown(self):
        for p in self.parents:
            if p.poll() is None:
                p.kill()
                p.wait()
        subprocess.run([SCRIPT, "stop", self.dir], capture_output=True)
        self.tmp.cleanup()

    def start_from_a_test(self):
        """A stand-in for a test process: starts the server, then waits to be
        killed. Gives it and the server's name and pid."""
        parent = subprocess.Popen(["bash", "-c", '"$0" start "$1" && exec sleep 600', SCRIPT, self.dir],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.parents.append(parent)
        name = parent.stdout.readline().strip()
        self.assertTrue(name, parent.stderr.read() if parent.poll() is not None else "no name")
        with open(os.path.join(self.dir, "pid")) as f:
            server = int(f.read())
        return parent, name, server

    def answers(self, name):
        env = dict(os.environ, JACK_NO_START_SERVER="1")
        r = subprocess.run(["timeout", "5", "jack_wait", "-s", name, "-c"], capture_output=True, text=True, env=env)
        return r.stdout.strip() == "running"

    def test_a_killed_test_leaves_no_server(self):
        for how in (signal.SIGKILL, signal.SIGTERM):
            with self.subTest(signal=how.name):
                parent, name, server = self.start_from_a_test()
                # It outlives the script that started it, watching the test.
                time.sleep(1)
                self.assertTrue(self.answers(name))
                self.assertTrue(live(server))
                parent.send_signal(how)
                parent.wait()
                self.assertTrue(until(lambda: not processes_naming(self.dir) and not live(server)),
                                f"left running: {processes_naming(self.dir)}, server {server}")
                self.assertFalse(processes_naming(name))
                self.assertFalse(os.path.exists(self.dir))
                self.assertFalse([f for f in os.listdir("/dev/shm") if name in f])

    def test_a_stop_ends_the_watch_too_and_the_folder_serves_again(self):
        parent, name, server = self.start_from_a_test()
        r = subprocess.run([SCRIPT, "stop", self.dir], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(until(lambda: not processes_naming(self.dir)), processes_naming(self.dir))
        self.assertFalse(live(server))
        # A new server in the same folder is not stopped by the old watch
        # when the old test ends.
        again, name2, server2 = self.start_from_a_test()
        parent.kill()
        parent.wait()
        time.sleep(1)
        self.assertTrue(live(server2))
        self.assertTrue(self.answers(name2))
        again.kill()
        again.wait()
        self.assertTrue(until(lambda: not live(server2)))


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    if missing(("jackd", "jack_wait", "timeout")):
        sys.exit(SKIPPED)
    unittest.main()
