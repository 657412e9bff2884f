"""What the install and package tests share: running a tool, skipping when
one is missing, running the test cases of a script."""
import shutil
import subprocess
import sys
import unittest

SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=300, **kw)


def missing(tools):
    """The tools that are not installed, reported as the reason to skip."""
    gone = [t for t in tools if not shutil.which(t)]
    if gone:
        print("skipped: not installed:", " ".join(gone))
    return gone


def run_cases():
    """Runs the calling script's test cases; the exit status for CTest."""
    result = unittest.main(argv=[sys.argv[0]], exit=False).result
    return 0 if result.wasSuccessful() else 1
