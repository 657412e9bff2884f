#!/usr/bin/env python3
"""tessaphon-render's FLAC and Ogg Vorbis samples, read back by tools this
project did not write: flac and metaflac, vorbiscomment, sox and libsndfile
(wav_check).

    flac_ogg_cli_test.py TESSAPHON-RENDER WAV-CHECK
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "presets"))
import make_presets as tph  # noqa: E402
from test_support import own_folder, read, soxi, tone, wav_check, write_instrument  # noqa: E402

RENDER = WAV_CHECK = None

# Rate, bits and loop or tuning options; 65537 Hz is outside FLAC's
# streamable subset, 44100 Hz 16-bit without options the plain rendering.
CASES = [
    ("44100", "16", []),
    ("44100", "16", ["--loop", "1000:9000", "--tune", "A-3"]),
    ("44100", "8", ["--loop", "1001:9000"]),
    ("8000", "8", ["--tune", "C-5"]),
    ("22050", "16", ["--loop", "1000:9000"]),
    ("65537", "16", ["--loop", "1000:9000", "--tune", "A-3"]),
    ("96000", "8", ["--loop", "1000:9000"]),
]


def run(*args):
    return subprocess.run([RENDER, *args], capture_output=True)


def tool(*args):
    r = subprocess.run(list(args), capture_output=True)
    if r.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {r.stderr.decode()}")
    return r.stdout.decode(errors="replace")


def tags(text):
    return dict(line.strip().split("=", 1) for line in text.splitlines() if "=" in line)


class Case(unittest.TestCase):
    def setUp(self):
        own_folder(self, "tph-flacogg-", enter=True)
        b = tone(330)
        # Half scale: decoded Vorbis overshoots full scale a little, which
        # libsndfile's 16-bit reading wraps around.
        tph.attenuator(b, 500)
        write_instrument("tone.tph", b)

    def ok(self, *args):
        r = run(*args)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return r

    def wav_check(self, path):
        return wav_check(self, WAV_CHECK, path)

    def render(self, rate, bits, extra, name):
        self.ok("--rate", rate, "--bits", bits, *extra, "tone.tph", name)


class Flac(Case):
    def test_decodes_to_the_wave_file_with_its_loop_and_tuning(self):
        for rate, bits, extra in CASES:
            with self.subTest(rate=rate, bits=bits, extra=extra):
                self.render(rate, bits, extra, "x.wav")
                self.render(rate, bits, extra, "x.flac")
                tool("flac", "--test", "--silent", "x.flac")  # the MD5 of the values too
                # The foreign chunks give back the very WAVE file, smpl chunk
                # and all; a plain sample has none to keep (flac refuses the
                # option then), and decodes to it as well.
                keep = ["--keep-foreign-metadata"] if extra else []
                tool("flac", "--decode", "--silent", "--force", *keep, "-o", "back.wav", "x.flac")
                self.assertEqual(read("back.wav"), read("x.wav"))
                # libsndfile reads the FLAC itself to the same values.
                wav, flac = self.wav_check("x.wav"), self.wav_check("x.flac")
                self.assertEqual(flac["rate"], rate)
                self.assertEqual(flac["values"], wav["values"])
                self.assertEqual(soxi("x.flac", "-s"), soxi("x.wav", "-s"))
                self.assertEqual(soxi("x.flac", "-b"), bits)

                listed = tool("metaflac", "--list", "--block-type=APPLICATION", "x.flac")
                comments = tags(tool("metaflac", "--export-tags-to=-", "x.flac"))
                if "--loop" in extra:
                    self.assertEqual(wav["loops"], "1")
                    start = int(wav["loop_start"])
                    self.assertEqual(comments["LOOPSTART"], str(start))
                    self.assertEqual(comments["LOOPLENGTH"], str(int(wav["loop_end"]) - start))
                if "--tune" in extra:
                    self.assertEqual(comments["UNITYNOTE"], wav["basenote"])
                # The patch, in a block of its own whatever the options.
                self.assertEqual(listed.count("application ID: 54506858"), 1)  # "TPhX"
                if extra:
                    self.assertEqual(listed.count("application ID: 72696666"), 4)  # "riff"
                else:
                    self.assertEqual(listed.count("application ID:"), 1)
                    self.assertEqual(comments, {})


class Ogg(Case):
    def test_holds_the_values_in_place_with_the_loop_comments(self):
        for rate, bits, extra in CASES:
            with self.subTest(rate=rate, bits=bits, extra=extra):
                self.render(rate, bits, extra, "x.wav")
                self.render(rate, bits, extra, "x.ogg")
                wav, ogg = self.wav_check("x.wav"), self.wav_check("x.ogg")
                self.assertEqual(ogg["rate"], rate)
                self.assertEqual(ogg["channels"], "1")
                self.assertEqual(len(ogg["values"]), len(wav["values"]))
                self.assertEqual(soxi("x.ogg", "-s"), soxi("x.wav", "-s"))
                # Lossy, but in place: the error is far below the signal.
                signal = sum(v * v for v in wav["values"])
                noise = sum((a - b) ** 2 for a, b in zip(ogg["values"], wav["values"]))
                self.assertGreater(signal, 400 * noise)

                comments = tags(tool("vorbiscomment", "-l", "x.ogg"))
                if "--loop" in extra:
                    start = int(wav["loop_start"])
                    self.assertEqual(comments["LOOPSTART"], str(start))
                    self.assertEqual(comments["LOOPLENGTH"], str(int(wav["loop_end"]) - start))
                else:
                    self.assertNotIn("LOOPSTART", comments)
                if "--tune" in extra:
                    self.assertEqual(comments["UNITYNOTE"], wav["basenote"])
                self.ok("--rate", rate, "--bits", bits, *extra, "tone.tph", "again.ogg")
                self.assertEqual(read("again.ogg"), read("x.ogg"))


def sfz_regions(path):
    """Each region line's opcodes; the sample path runs to the line's end."""
    regions = []
    with open(path) as f:
        for line in f:
            if not line.startswith("<region>"):
                continue
            head, _, sample = line.rstrip("\n").partition(" sample=")
            ops = dict(word.split("=", 1) for word in head.split()[1:])
            ops["sample"] = sample
            regions.append(ops)
    return regions


class Sfz(Case):
    def test_sfz_names_flac_and_ogg_samples_with_the_loop(self):
        for kind, ext in (("flac", ".flac"), ("ogg", ".ogg")):
            with self.subTest(kind=kind):
                self.ok("--sfz-samples", kind, "--loop", "1000:9000", "tone.tph", f"{kind}.sfz")
                [region] = sfz_regions(f"{kind}.sfz")
                sample = region["sample"]
                self.assertTrue(sample.startswith(f"{kind}/") and sample.endswith(ext), sample)
                self.assertEqual(os.listdir(kind), [os.path.basename(sample)])
                start, end = int(region["loop_start"]), int(region["loop_end"])  # end inclusive
                if kind == "flac":
                    tool("flac", "--decode", "--silent", "--force", "--keep-foreign-metadata", "-o", "back.wav", sample)
                    wav = self.wav_check("back.wav")
                    # libsndfile gives the end one past the loop's last value.
                    self.assertEqual((int(wav["loop_start"]), int(wav["loop_end"])), (start, end + 1))
                    comments = tags(tool("metaflac", "--export-tags-to=-", sample))
                else:
                    comments = tags(tool("vorbiscomment", "-l", sample))
                self.assertEqual(comments["LOOPSTART"], str(start))
                self.assertEqual(comments["LOOPLENGTH"], str(end + 1 - start))

    def test_sample_files_only_an_sfz_has(self):
        for args, why in (
            (["--sfz-samples", "xi", "tone.tph", "x.sfz"], "bad --sfz-samples value 'xi': expected wav, flac or ogg"),
            (["--sfz-samples", "ogg", "tone.tph", "x.wav"], "--sfz-samples: a .wav file names no sample files"),
        ):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2)
                self.assertIn(why, r.stderr.decode())
                self.assertEqual(os.listdir("."), ["tone.tph"])


class Naming(Case):
    def test_format_by_name_and_by_extension(self):
        for args, out, magic in (
            (["--format", "FLAC"], "a.wav", b"fLaC"),
            (["--format", "ogg"], "b", b"OggS"),
            ([], "c.Flac", b"fLaC"),
            ([], "d.OGG", b"OggS"),
        ):
            with self.subTest(args=args, out=out):
                self.ok(*args, "tone.tph", out)
                self.assertEqual(read(out)[:4], magic)
        self.ok("--format", "flac", "--output-dir", "out", "tone.tph")
        self.assertEqual(os.listdir("out"), ["tone.flac"])

    def test_an_unknown_format_names_the_known_ones(self):
        r = run("--format", "mp3", "tone.tph", "x.mp3")
        self.assertEqual(r.returncode, 2)
        self.assertIn("unknown format 'mp3': expected raw, xi, wav, iti, flac, ogg, sfz or sf2", r.stderr.decode())
        self.assertEqual(os.listdir("."), ["tone.tph"])

    def test_help_names_the_formats(self):
        text = self.ok("--help").stdout.decode()
        for word in ("(FLAC, lossless)", "ogg (Ogg Vorbis, quality 0.6)"):
            self.assertIn(word, text)


if __name__ == "__main__":
    RENDER = os.path.abspath(sys.argv[1])
    WAV_CHECK = sys.argv[2] if sys.argv[2] == "-" else os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"])
