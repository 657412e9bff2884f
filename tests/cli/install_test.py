#!/usr/bin/env python3
"""`cmake --install` into a fresh prefix: every file in its place, the
desktop entry, metainfo and MIME package pass the freedesktop validators,
the installed programs run without the build tree and the installed
renderer writes the same bytes as the build tree's.

    install_test.py CMAKE BUILD-DIR SOURCE-DIR APP-ID [--sanitized]

Exits 77 (skipped) when a validator is not installed.
"""
import filecmp
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from test_support import SKIPPED, missing, run, run_cases

CMAKE = BUILD = SOURCE = APP_ID = None
SANITIZED = False
PREFIX = None
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
TOOLS = ("desktop-file-validate", "appstreamcli", "update-mime-database")



def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def environment_without_display():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                        "LD_LIBRARY_PATH")}
    return env


class Installed(unittest.TestCase):
    def path(self, *parts):
        return os.path.join(PREFIX, *parts)

    def test_files_in_their_places(self):
        expected = [
            "bin/tessaphon", "bin/tessaphon-render",
            f"share/applications/{APP_ID}.desktop",
            f"share/metainfo/{APP_ID}.metainfo.xml",
            f"share/mime/packages/{APP_ID}.xml",
            f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
            "share/tessaphon/EMPTY.WAV",
            "share/man/man1/tessaphon.1.gz", "share/man/man1/tessaphon-render.1.gz",
            "share/bash-completion/completions/tessaphon-render",
            "share/doc/tessaphon/manifest.schema.json",
        ] + [f"share/tessaphon/presets/{n}.tph" for n in ("bass", "bell", "pad", "pluck")]
        for rel in expected:
            with self.subTest(file=rel):
                self.assertTrue(os.path.isfile(self.path(rel)))
        for rel in ("bin/tessaphon", "bin/tessaphon-render"):
            self.assertTrue(os.access(self.path(rel), os.X_OK))
        for size in ICON_SIZES:
            with self.subTest(icon=size):
                png = self.path(f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
                self.assertEqual(png_size(png), (size, size))

    def test_every_preset_is_installed_in_its_kind_folder(self):
        source = os.path.join(SOURCE, "presets")
        installed = self.path("share/tessaphon/presets")
        names = sorted(os.path.relpath(os.path.join(root, f), source)
                       for root, _, files in os.walk(source) for f in files if f.endswith(".tph"))
        self.assertIn("pad/warm-pad.tph", names)
        for rel in names:
            with self.subTest(preset=rel):
                self.assertTrue(filecmp.cmp(os.path.join(source, rel), os.path.join(installed, rel), shallow=False))

    def test_desktop_entry_is_valid_and_names_the_instrument_type(self):
        entry = self.path(f"share/applications/{APP_ID}.desktop")
        r = run(["desktop-file-validate", entry])
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        with open(entry) as f:
            lines = f.read().splitlines()
        self.assertIn("MimeType=application/x-tessaphon-instrument;", lines)
        self.assertIn("Exec=tessaphon %f", lines)
        self.assertIn("Categories=Audio;AudioVideo;Music;", lines)
        self.assertIn(f"Icon={APP_ID}", lines)

    def test_metainfo_and_tree_pass_appstream_pedantic(self):
        for cmd in (["appstreamcli", "validate", "--pedantic", "--no-net",
                     self.path(f"share/metainfo/{APP_ID}.metainfo.xml")],
                    ["appstreamcli", "validate-tree", "--pedantic", "--no-net", PREFIX]):
            with self.subTest(cmd=cmd[1]):
                r = run(cmd)
                out = r.stdout + r.stderr
                self.assertEqual(r.returncode, 0, out)
                # Not even a pedantic remark.
                self.assertFalse([l for l in out.splitlines() if l[:2] in ("E:", "W:", "I:", "P:")], out)
        with open(self.path(f"share/metainfo/{APP_ID}.metainfo.xml")) as f:
            info = f.read()
        for part in ("<binary>tessaphon</binary>", "<binary>tessaphon-render</binary>",
                     "<content_rating", "<release version=", "<screenshot"):
            self.assertIn(part, info)

    def test_mime_database_knows_the_instrument_by_name_and_header(self):
        mime = self.path("share/mime")
        r = run(["update-mime-database", mime])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(mime, "application/x-tessaphon-instrument.xml")))
        with open(os.path.join(mime, "globs2")) as f:
            globs = f.read()
        # Patterns match in any letter case, so *.TPH is folded into
        # *.tph; a case-sensitive one would carry ":cs".
        lines = [l for l in globs.splitlines() if "x-tessaphon-instrument" in l]
        self.assertTrue(lines)
        self.assertEqual({l.split(":")[2] for l in lines}, {"*.tph"}, lines)
        with open(os.path.join(mime, "magic"), "rb") as f:
            magic = f.read()
        self.assertIn(b"application/x-tessaphon-instrument", magic)
        # Every preset starts with the header the magic looks for.
        with open(self.path("share/tessaphon/presets/bell.tph"), "rb") as f:
            self.assertIn(f.read(10), magic)

    def test_installed_renderer_writes_the_build_trees_bytes(self):
        out = tempfile.mkdtemp(prefix="tph-inst-")
        try:
            cases = [(n, ext) for n in ("bass", "bell", "pad", "pluck") for ext in ("wav",)]
            cases += [("bell", "raw"), ("bell", "xi"), (None, "wav")]
            for name, ext in cases:
                with self.subTest(preset=name, fmt=ext):
                    built_args = [os.path.join(BUILD, "bin/tessaphon-render")]
                    inst_args = [self.path("bin/tessaphon-render")]
                    if name:
                        built_args.append(os.path.join(SOURCE, "presets", name + ".tph"))
                        inst_args.append(self.path("share/tessaphon/presets", name + ".tph"))
                    a = os.path.join(out, f"built-{name}.{ext}")
                    b = os.path.join(out, f"installed-{name}.{ext}")
                    for cmd, target in ((built_args, a), (inst_args, b)):
                        r = run(cmd + [target], cwd=out)
                        self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertGreater(os.path.getsize(a), 1000)
                    self.assertTrue(filecmp.cmp(a, b, shallow=False))
        finally:
            shutil.rmtree(out)

    def test_installed_window_previews_from_a_folder_of_the_users(self):
        # The program's folder is no place for its user's sound files: the
        # new configuration names a private cache folder holding EMPTY.WAV.
        top = tempfile.mkdtemp(prefix="tph-first-start-")
        try:
            home, cwd = os.path.join(top, "home"), os.path.join(top, "run")
            os.makedirs(home)
            os.makedirs(cwd)
            env = environment_without_display()
            env = {k: v for k, v in env.items() if not k.startswith("XDG_")}
            env.update(HOME=home, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=top)
            proc = subprocess.Popen([self.path("bin/tessaphon")], cwd=cwd, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            cfg = os.path.join(cwd, "TPHINIT.CFG")
            try:
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline and proc.poll() is None:
                    if os.path.exists(cfg) and os.path.getsize(cfg) > 0:
                        break
                    time.sleep(0.1)
                with open(cfg) as f:
                    work = f.read()
                empty = os.path.join(work, "EMPTY.WAV")
                while time.monotonic() < deadline and not os.path.exists(empty):
                    time.sleep(0.1)
            finally:
                proc.terminate()
                proc.wait(30)
            self.assertTrue(work.startswith(os.path.join(home, ".cache") + "/"), work)
            self.assertTrue(work.endswith("/"), work)
            self.assertTrue(filecmp.cmp(empty, self.path("share/tessaphon/EMPTY.WAV"), shallow=False))
            self.assertEqual(os.stat(work).st_mode & 0o777, 0o700)
        finally:
            shutil.rmtree(top)

    def test_installed_programs_run_from_the_prefix_alone(self):
        elsewhere = tempfile.mkdtemp(prefix="tph-run-")
        try:
            env = environment_without_display()
            for prog, want in (("tessaphon", "tessaphon 0.93\n"), ("tessaphon-render", "tessaphon-render 0.93\n")):
                with self.subTest(prog=prog):
                    r = run([self.path("bin", prog), "--version"], cwd=elsewhere, env=env)
                    self.assertEqual((r.returncode, r.stdout), (0, want), r.stderr)
            r = run([self.path("bin/tessaphon"), "--help"], cwd=elsewhere, env=env)
            self.assertEqual(r.returncode, 0)
            self.assertTrue(r.stdout.startswith("Usage: tessaphon"))
        finally:
            shutil.rmtree(elsewhere)
        for prog in ("tessaphon", "tessaphon-render"):
            with self.subTest(no_build_paths=prog):
                r = run(["readelf", "-d", self.path("bin", prog)])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertNotIn("RPATH", r.stdout)
                self.assertNotIn("RUNPATH", r.stdout)
                if SANITIZED:
                    continue  # the sanitizers keep source locations for their reports
                with open(self.path("bin", prog), "rb") as f:
                    data = f.read()
                for folder in (BUILD, SOURCE):
                    self.assertNotIn(os.path.realpath(folder).encode(), data)


def main():
    global CMAKE, BUILD, SOURCE, APP_ID, SANITIZED, PREFIX
    args = sys.argv[1:]
    SANITIZED = "--sanitized" in args
    args = [a for a in args if a != "--sanitized"]
    CMAKE, BUILD, SOURCE, APP_ID = args[:4]
    if missing(TOOLS):
        return SKIPPED
    PREFIX = tempfile.mkdtemp(prefix="tph-prefix-")
    try:
        r = run([CMAKE, "--install", BUILD, "--prefix", PREFIX])
        if r.returncode != 0:
            print(r.stdout, r.stderr)
            return 1
        return run_cases()
    finally:
        shutil.rmtree(PREFIX)


if __name__ == "__main__":
    sys.exit(main())
