"""What the command-line tests share: running a tool, skipping when one is
missing, running the test cases of a script; a folder of the test's own,
the tone they render and the readers they ask about it."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "presets"))
import make_presets as tph  # noqa: E402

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


def own_folder(case, prefix, enter=False):
    """A fresh folder for the test `case`, removed with all it holds when the
    test ends; with `enter` the test runs in it."""
    path = tempfile.mkdtemp(prefix=prefix)
    case.addCleanup(shutil.rmtree, path)
    if enter:
        case.addCleanup(os.chdir, os.getcwd())
        os.chdir(path)
    return path


def tone(hz=300, modulator=None):
    """An instrument that settles at once: oscillator 2 a sine at `hz`,
    oscillator 1 modulating it (at a fifth of `hz` unless told), no slide."""
    b = tph.fresh()
    tph.frequency(b, 2, hz)
    tph.frequency(b, 1, hz // 5 if modulator is None else modulator)
    tph.sliding(b, False)
    return b


def write_instrument(path, b):
    with open(path, "wb") as f:
        f.write(bytes(b))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def folder_files(folder):
    """Every file in the folder, its bytes by its name."""
    result = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result


def soxi(path, flag):
    return subprocess.run(["soxi", flag, path], capture_output=True, text=True, check=True).stdout.strip()


def wav_check(case, checker, path):
    """What libsndfile reads in the file (wav_check's "key value" lines, and
    "values" its values); the test is skipped where wav_check is not built."""
    if checker == "-":
        case.skipTest("built without libsndfile")
    out = subprocess.run([checker, path], capture_output=True, text=True)
    case.assertEqual(out.returncode, 0, out.stderr)
    head, _, values = out.stdout.partition("values\n")
    info = dict(line.split(" ", 1) for line in head.splitlines())
    info["values"] = [int(v) for v in values.split()]
    return info


def played(case, player, module, seconds, *requests):
    """A module player's (it_check's, xm_check's) answers to the requests
    about `seconds` of the module played."""
    out = subprocess.run([player, module, str(seconds), *map(str, requests)], capture_output=True, text=True)
    case.assertEqual(out.returncode, 0, out.stderr)
    return [float(line.split()[1]) for line in out.stdout.splitlines()]
