#!/usr/bin/env python3
"""The Debian package that `cpack -G DEB` makes: its name, version, the
library packages dpkg-shlibdeps found, and the installed tree under /usr.

    package_test.py CPACK BUILD-DIR APP-ID

Exits 77 (skipped) when dpkg-deb or dpkg-shlibdeps is not installed.
"""
import glob
import os
import shutil
import sys
import tempfile
import unittest

from test_support import SKIPPED, missing, run, run_cases

CPACK = BUILD = APP_ID = None
DEB = None



class Package(unittest.TestCase):
    def field(self, name):
        r = run(["dpkg-deb", "-f", DEB, name])
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def test_control_fields(self):
        self.assertEqual(os.path.basename(DEB).split("_")[:2], ["tessaphon", "0.93"])
        self.assertEqual(self.field("Package"), "tessaphon")
        self.assertEqual(self.field("Version"), "0.93")
        self.assertEqual(self.field("Section"), "sound")
        depends = [d.strip().split(" ")[0] for d in self.field("Depends").split(",")]
        for lib in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libsdl2-2.0-0"):
            self.assertIn(lib, depends)

    def test_contents_live_under_usr(self):
        r = run(["dpkg-deb", "-c", DEB])
        self.assertEqual(r.returncode, 0, r.stderr)
        paths = [line.split()[-1] for line in r.stdout.splitlines()]
        self.assertTrue(all(p.startswith("./usr/") or p == "./" for p in paths), paths)
        for want in ("./usr/bin/tessaphon", "./usr/bin/tessaphon-render",
                     f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
                     f"./usr/share/mime/packages/{APP_ID}.xml",
                     f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                     f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
                     "./usr/share/tessaphon/presets/bell.tph",
                     "./usr/share/man/man1/tessaphon.1.gz", "./usr/share/man/man1/tessaphon-render.1.gz",
                     "./usr/share/bash-completion/completions/tessaphon-render"):
            self.assertIn(want, paths)

    def test_unpacked_programs_run(self):
        root = tempfile.mkdtemp(prefix="tph-deb-")
        try:
            self.assertEqual(run(["dpkg-deb", "-x", DEB, root]).returncode, 0)
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            for prog in ("tessaphon", "tessaphon-render"):
                with self.subTest(prog=prog):
                    r = run([os.path.join(root, "usr/bin", prog), "--version"], env=env, cwd=root)
                    self.assertEqual((r.returncode, r.stdout), (0, prog + " 0.93\n"), r.stderr)
        finally:
            shutil.rmtree(root)


def main():
    global CPACK, BUILD, APP_ID, DEB
    CPACK, BUILD, APP_ID = sys.argv[1:4]
    if missing(("dpkg-deb", "dpkg-shlibdeps")):
        return SKIPPED
    out = tempfile.mkdtemp(prefix="tph-cpack-")
    try:
        r = run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out])
        if r.returncode != 0:
            print(r.stdout, r.stderr)
            return 1
        debs = glob.glob(os.path.join(out, "tessaphon_*.deb"))
        if len(debs) != 1:
            print("expected one package, found", debs, r.stdout)
            return 1
        DEB = debs[0]
        return run_cases()
    finally:
        shutil.rmtree(out)


if __name__ == "__main__":
    sys.exit(main())
