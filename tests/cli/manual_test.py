#!/usr/bin/env python3
"""The manual pages made from --help, and the bash completion of
tessaphon-render: the pages render without a warning and name every option
the programs take; the completion offers the options, the values of those
that have a list of them, and folders or files where a name is wanted.

    manual_test.py TESSAPHON-RENDER TESSAPHON|- MAN-DIR COMPLETION-FILE

Exits 77 (skipped) when groff or bash is not installed.
"""
import gzip
import os
import re
import shutil
import sys
import tempfile
import unittest

from test_support import SKIPPED, missing, run, run_cases

RENDER = GUI = MAN = COMPLETION = None


def help_options(program):
    r = run([program, "--help"])
    assert r.returncode == 0, r.stderr
    return r.stdout, re.findall(r"^ {2}(?:-\w, )?(--[a-z][a-z0-9-]*)", r.stdout, re.M)


class ManualPages(unittest.TestCase):
    def page_text(self, name):
        page = os.path.join(MAN, name + ".1")
        # Wide lines: no option is broken or hyphenated.
        r = run(["groff", "-man", "-Tutf8", "-ww", "-rLL=300n", "-P-c", "-P-b", "-P-u", page])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        with open(page, "rb") as f, gzip.open(page + ".gz") as z:
            self.assertEqual(z.read(), f.read(), "the installed page is the page")
        return r.stdout.replace("\u2010", "-").replace("\u2212", "-")

    def test_each_page_has_its_sections_and_every_option(self):
        programs = [("tessaphon-render", RENDER)] + ([("tessaphon", GUI)] if GUI != "-" else [])
        for name, program in programs:
            with self.subTest(page=name):
                text = self.page_text(name)
                for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "SEE ALSO"):
                    self.assertRegex(text, rf"(?m)^{section}$")
                self.assertRegex(text, rf"(?m)^ +{re.escape(name)} - \w")
                version = run([program, "--version"]).stdout.split()[1]
                self.assertRegex(text, rf"(?m)^{re.escape(name)} {re.escape(version)} ")
                _, options = help_options(program)
                self.assertTrue(options)
                for option in options:
                    self.assertRegex(text, rf"(?m)^ +(-\w, )?{re.escape(option)}\b", option)
        # Every form of the usage is in the synopsis, one to a line.
        text = self.page_text("tessaphon-render")
        synopsis = text.split("\nSYNOPSIS\n")[1].split("\nDESCRIPTION\n")[0]
        self.assertEqual(len(re.findall(r"(?m)^ +tessaphon-render ", synopsis)), 4, synopsis)


class Completion(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tph-complete-")
        os.mkdir(os.path.join(self.dir, "set"))
        os.mkdir(os.path.join(self.dir, "setting"))
        open(os.path.join(self.dir, "settle.tph"), "w").close()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def complete(self, *words):
        script = ('source "$1" || exit; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); '
                  '_tessaphon_render; printf "%s\\n" "${COMPREPLY[@]}"')
        r = run(["bash", "--norc", "--noprofile", "-c", script, "bash", COMPLETION, RENDER, *words], cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        return sorted(w for w in r.stdout.split("\n") if w)

    def test_options_and_their_values(self):
        text, options = help_options(RENDER)
        listed = run([RENDER, "--list-formats"])
        self.assertEqual(listed.returncode, 0, listed.stderr)
        formats = listed.stdout.split()
        cases = [
            (("--",), sorted(options)),
            (("--fo",), ["--force", "--format"]),
            (("--man",), ["--manifest"]),
            (("--format", ""), sorted(formats)),
            (("--format", "x"), [f for f in formats if f.startswith("x")]),
            (("--format", "=", ""), sorted(formats)),
            (("--loop", ""), ["auto", "off"]),
            (("--tune", ""), ["auto", "fixed"]),
            (("--bits", ""), ["16", "8"]),
            (("--length", ""), []),
            (("--shard", ""), []),
            (("--output-dir", "set"), ["set", "setting"]),
            (("--manifest", "set"), ["set", "setting", "settle.tph"]),
            (("--force", "set"), ["set", "setting", "settle.tph"]),
            (("--quiet", "--random", "1:5", "--j"), ["--jobs"]),
        ]
        self.assertIn("--manifest", options)
        self.assertIn("wav", formats)
        for f in formats:  # each one offered is taken
            r = run([RENDER, "--format", f, "--length", "0.05", os.path.join(self.dir, "x." + f)])
            self.assertEqual(r.returncode, 0, (f, r.stderr))
        for words, want in cases:
            with self.subTest(words=words):
                self.assertEqual(self.complete(*words), want)

    def test_the_completion_is_registered(self):
        r = run(["bash", "--norc", "--noprofile", "-c", 'source "$1"; complete -p tessaphon-render', "bash", COMPLETION])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("-F _tessaphon_render", r.stdout)


def main():
    global RENDER, GUI, MAN, COMPLETION
    RENDER, GUI, MAN, COMPLETION = sys.argv[1:5]
    # The completion runs from another folder.
    RENDER, COMPLETION = os.path.abspath(RENDER), os.path.abspath(COMPLETION)
    if missing(("groff", "bash")):
        return SKIPPED
    return run_cases()


if __name__ == "__main__":
    sys.exit(main())
