#!/usr/bin/env python3
"""Writes the example instruments (*.tph) of this folder.

Every value is one that the main window's controls produce: the field is
worked out from a slider position the way the slider's handler does it, in
80-bit extended arithmetic rounded into a 6-byte real. Also importable: the
tests build their instrument files with record() and the setters below.

    python3 presets/make_presets.py [FOLDER]
"""
from fractions import Fraction
import os
import struct
import sys

# --- extended (64-bit significand) and 6-byte real arithmetic, exactly ---


def _round_bits(q, bits, ties_away):
    """q rounded to `bits` significant bits."""
    q = Fraction(q)
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    scale = Fraction(2) ** (bits - 1 - e)
    m = a * scale
    whole = m.numerator // m.denominator
    rest = m - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and (ties_away or whole % 2 == 1)):
        whole += 1
    return sign * whole / scale


def ext(q):
    """The extended value nearest q (ties to even), as the processor rounds."""
    return _round_bits(q, 64, False)


def r48_value(q):
    """q stored into a 6-byte real: 40 bits, a dropped half rounding up."""
    v = _round_bits(q, 40, True)
    if v != 0 and abs(v) < Fraction(1, 2 ** 128):
        return Fraction(0)
    if abs(v) >= 2 ** 127:
        raise OverflowError("Floating point overflow")
    return v


def r48(q):
    """The six bytes of q stored into a 6-byte real."""
    v = r48_value(q)
    if v == 0:
        return bytes(6)
    a = abs(v)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    frac = a / Fraction(2) ** e - 1          # 39 bits
    f = int(frac * 2 ** 39)
    assert Fraction(f, 2 ** 39) == frac
    b = bytes([e + 129]) + f.to_bytes(5, "little")
    if v < 0:
        b = b[:5] + bytes([b[5] | 0x80])
    return b


def rnd(q):
    """Round: nearest integer, ties to even."""
    q = Fraction(q)
    n = q.numerator // q.denominator
    rest = q - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return n


def const(text):
    """A decimal constant as the program holds it (the nearest extended)."""
    return ext(Fraction(text))


# --- the record ---

OFFSETS = {
    "SampleLength": 52, "Osc1Freq": 58, "Osc2Freq": 64, "Osc1Ampl": 70, "Osc2Ampl": 76,
    "Osc1Param1": 84, "Osc1Param2": 90, "Osc2Param1": 230, "Osc2Param2": 236,
    "SmoothPower": 398, "PinchPower": 406, "PinchThreshold": 412, "SlideRatio": 420,
    "OverDrive": 428, "Attenuate": 434, "IntMul": 442, "DivFact": 448,
}
BYTES = {
    "Osc1Kind": 82, "Osc1Upper": 96, "Osc1Lower": 97, "Osc1ParabolicMode": 98,
    "Osc2Kind": 229, "Osc2Upper": 242, "Osc2Lower": 243, "Osc2ParabolicMode": 244,
    "Osc1EnvOn": 375, "Osc2EnvOn": 384, "SmoothOn": 396, "PinchOn": 404, "SlideOn": 418,
    "SlideUpDown": 426, "AutoSync": 440,
}
INTS = {"Osc1Attack": 376, "Osc1Decay": 380, "Osc2Attack": 388, "Osc2Decay": 392}
STRINGS = {"InstrName": (10, 40), "Osc1CustomFile": (100, 128), "Osc2CustomFile": (246, 128)}

KINDS = {"custom": 0, "sine": 1, "square": 2, "sawtooth": 3, "triangular": 4,
         "exponential": 5, "logarithmic": 6, "dutycycle": 7, "sinesign": 8, "pulse": 9,
         "parabolic": 10, "circular": 11, "ramp": 12, "none": 255}


def fresh():
    """The record of a freshly started program (SlideRatio 0.00699)."""
    b = bytearray(456)
    b[0:2] = b"\x56\x01"
    set_string(b, "InstrName", "Default Sample Name" + " " * 20)
    set_real(b, "SampleLength", Fraction(1, 2))
    for name, value in (("Osc1Freq", 220), ("Osc2Freq", 110), ("Osc1Ampl", 1), ("Osc2Ampl", 1),
                        ("Osc1Param1", 1), ("Osc1Param2", 1), ("Osc2Param1", 1),
                        ("Osc2Param2", 1), ("PinchPower", 10), ("PinchThreshold", 10),
                        ("OverDrive", 1), ("Attenuate", 1)):
        set_real(b, name, value)
    for name in ("Osc1Kind", "Osc2Kind", "Osc1Upper", "Osc2Upper", "Osc1ParabolicMode",
                 "Osc2ParabolicMode", "SmoothOn", "SlideOn", "AutoSync"):
        b[BYTES[name]] = 1
    set_real(b, "SmoothPower", Fraction("2.1"))
    set_real(b, "SlideRatio", ext(233 * const("0.00003")))
    set_real(b, "IntMul", Fraction("2.2"))
    set_real(b, "DivFact", Fraction("1.1"))
    return b


def set_real(b, name, q):
    o = OFFSETS[name]
    b[o:o + 6] = r48(q)


def set_byte(b, name, v):
    b[BYTES[name]] = v


def set_int(b, name, v):
    o = INTS[name]
    b[o:o + 4] = struct.pack("<i", v)


def set_string(b, name, text):
    """Length byte and text only: the bytes after the text keep their value."""
    o, cap = STRINGS[name]
    data = text.encode("latin-1")[:cap]
    b[o] = len(data)
    b[o + 1:o + 1 + len(data)] = data


# --- the main window's sliders (position -> field) ---

def frequency(b, osc, p):             # Osc1FreqSB / Osc2FreqSB, 1..32000
    set_real(b, f"Osc{osc}Freq", p)


def amplitude(b, osc, p):             # O1AmplSB / O2AmplSB, 0..1000
    set_real(b, f"Osc{osc}Ampl", ext(p * const("0.01")))


def attack(b, osc, p):                # O1AttackSB / O2AttackSB, 0..15000
    t = r48_value(ext(p * const("0.002")))
    set_int(b, f"Osc{osc}Attack", rnd(ext(t * 1000)))


def decay(b, osc, p):                 # O1DecaySB / O2DecaySB, 0..30000
    t = r48_value(ext(p * const("0.008")))
    set_int(b, f"Osc{osc}Decay", rnd(ext(t * 1000)))


def smoothing(b, on, p=550):          # SmoCBox, SmoPower 1..10000
    set_byte(b, "SmoothOn", int(on))
    set_real(b, "SmoothPower", ext(ext(p * const("0.002")) + 1))


def pinch(b, on, power=10, threshold=10):   # PPCBox, PPPowSB, PinchThresholdSlider: 0..100
    set_byte(b, "PinchOn", int(on))
    set_real(b, "PinchPower", power)
    set_real(b, "PinchThreshold", threshold)


def sliding(b, on, p=233, up=False):  # SlideEnabledBox, SliRatio 1..10000, SliMode
    set_byte(b, "SlideOn", int(on))
    set_real(b, "SlideRatio", ext(p * const("0.00003")))
    set_byte(b, "SlideUpDown", int(up))


def overdrive(b, p):                  # OverDriveSB, 1..1000
    set_real(b, "OverDrive", ext(ext((p - 1) * const("0.01")) + 1))


def attenuator(b, p):                 # AttenuateSB, 1..1000
    set_real(b, "Attenuate", ext(1 - ext((p - 1) * const("0.001"))))


def length(b, position):              # ISLenSB, 1..10000 (Instrument/Sample Settings)
    set_real(b, "SampleLength", ext(position * const("0.05")))


def autosync(b, on):                  # AAutoSync
    set_byte(b, "AutoSync", int(on))


def kind(b, osc, name):
    set_byte(b, f"Osc{osc}Kind", KINDS[name])


def envelope(b, osc, on, attack_pos=0, decay_pos=0):
    set_byte(b, f"Osc{osc}EnvOn", int(on))
    attack(b, osc, attack_pos)
    decay(b, osc, decay_pos)


# --- the presets ---

def bass():
    b = fresh()
    set_string(b, "InstrName", "Tessaphon Bass")
    kind(b, 1, "sawtooth"); frequency(b, 1, 11); amplitude(b, 1, 80)
    kind(b, 2, "sine"); frequency(b, 2, 55); amplitude(b, 2, 100)
    envelope(b, 2, True, attack_pos=2, decay_pos=100)        # 4 ms, 0.8 s
    smoothing(b, True, 550)
    sliding(b, False)
    overdrive(b, 51)                                           # 1.50
    length(b, 20)                                              # 1 s
    return b


def bell():
    b = fresh()
    set_string(b, "InstrName", "Tessaphon Bell")
    kind(b, 1, "sine"); frequency(b, 1, 123); amplitude(b, 1, 150)
    envelope(b, 1, True, attack_pos=1, decay_pos=100)        # 2 ms, 0.8 s
    kind(b, 2, "sine"); frequency(b, 2, 440); amplitude(b, 2, 100)
    envelope(b, 2, True, attack_pos=1, decay_pos=250)        # 2 ms, 2 s
    smoothing(b, False)
    sliding(b, False)
    length(b, 40)                                              # 2 s
    return b


def pluck():
    b = fresh()
    set_string(b, "InstrName", "Tessaphon Pluck")
    kind(b, 1, "square"); frequency(b, 1, 44); amplitude(b, 1, 60)
    envelope(b, 1, True, attack_pos=0, decay_pos=25)         # 0.2 s
    kind(b, 2, "triangular"); frequency(b, 2, 220); amplitude(b, 2, 100)
    envelope(b, 2, True, attack_pos=0, decay_pos=50)         # 0.4 s
    smoothing(b, True, 250)                                    # 1.500
    sliding(b, False)
    attenuator(b, 201)                                         # 0.800
    length(b, 10)                                              # 0.5 s
    return b


def pad():
    b = fresh()
    set_string(b, "InstrName", "Tessaphon Pad")
    kind(b, 1, "sine"); frequency(b, 1, 22); amplitude(b, 1, 50)
    kind(b, 2, "sawtooth"); frequency(b, 2, 110); amplitude(b, 2, 70)
    envelope(b, 2, True, attack_pos=500, decay_pos=0)        # 1 s swell
    smoothing(b, True, 100)                                    # 1.200: soft
    sliding(b, True, p=1)                                      # 0.00003 downwards
    length(b, 60)                                              # 3 s
    return b


def never_settling(seconds):
    """Not a preset: the benchmarks' and tests' instrument that never repeats
    (slide up, envelopes on both oscillators, pinch)."""
    b = fresh()
    set_real(b, "SampleLength", seconds)
    sliding(b, True, up=True)
    set_real(b, "SlideRatio", Fraction(3, 1000000))
    for osc, attack, decay in ((1, 20000, 300000), (2, 10000, 400000)):
        set_byte(b, f"Osc{osc}EnvOn", 1)
        set_int(b, f"Osc{osc}Attack", attack)
        set_int(b, f"Osc{osc}Decay", decay)
    pinch(b, True)
    return b


# --- the library: presets/KIND/NAME.tph ---
#
# Oscillator 2 is the carrier and sets the pitch (44100 / Round(44100 / f) Hz);
# oscillator 1, hard-synchronised to it, sounds at ten times its frequency, so
# a frequency of r x f / 10 adds harmonics r - 2, r and r + 2. Sustained
# sounds keep every envelope at a decay of 0 and oscillator 1 unslid, so that
# they settle into one repeating period.

def osc(b, n, wave, freq, amp, attack_pos=None, decay_pos=0):
    """One oscillator from its slider positions; the envelope is on when an
    attack position is given. Only slider steps: opening the file in the
    window moves no control off the value stored."""
    kind(b, n, wave)
    frequency(b, n, freq)
    amplitude(b, n, amp)
    envelope(b, n, attack_pos is not None, attack_pos or 0, decay_pos)


def voice(name, seconds_pos, smooth=None, sync=True, slide=None):
    b = fresh()
    set_string(b, "InstrName", name)
    length(b, seconds_pos)
    smoothing(b, smooth is not None, smooth or 550)
    autosync(b, sync)
    if slide is None:
        sliding(b, False)
    else:
        sliding(b, True, p=slide[0], up=slide[1])
    return b


def sub_bass():
    b = voice("Sub Bass", 20, sync=False)
    osc(b, 1, "sine", 11, 22)
    osc(b, 2, "sine", 55, 78, attack_pos=2)
    return b


def finger_bass():
    b = voice("Finger Bass", 24, smooth=250)
    osc(b, 1, "sine", 11, 48, attack_pos=0, decay_pos=31)
    osc(b, 2, "triangular", 55, 84, attack_pos=1, decay_pos=150)
    return b


def sync_bass():
    b = voice("Sync Bass", 20, smooth=100)
    osc(b, 1, "sawtooth", 15, 40)
    osc(b, 2, "sawtooth", 65, 70, attack_pos=2)
    return b


def saw_lead():
    b = voice("Saw Lead", 20, smooth=550, sync=False)
    osc(b, 1, "sine", 22, 20)
    osc(b, 2, "sawtooth", 220, 70, attack_pos=5)
    return b


def square_lead():
    b = voice("Square Lead", 20, smooth=300)
    osc(b, 1, "triangular", 35, 50)
    osc(b, 2, "square", 350, 50, attack_pos=5)
    overdrive(b, 61)                                           # 1.60
    return b


def distorted_lead():
    b = voice("Distorted Lead", 20, smooth=400)
    osc(b, 1, "square", 98, 30)
    osc(b, 2, "sawtooth", 196, 80, attack_pos=5)
    overdrive(b, 201)
    attenuator(b, 301)
    return b


def warm_pad():
    b = voice("Warm Pad", 40, smooth=150, sync=False)
    osc(b, 1, "sine", 22, 25)
    osc(b, 2, "sawtooth", 110, 60, attack_pos=400)
    return b


def glass_pad():
    b = voice("Glass Pad", 60, sync=False)
    osc(b, 1, "sine", 105, 50, attack_pos=1000)
    osc(b, 2, "sine", 350, 56, attack_pos=600)
    return b


def dark_pad():
    b = voice("Dark Pad", 50, smooth=60)
    osc(b, 1, "sawtooth", 26, 40)
    osc(b, 2, "triangular", 65, 68, attack_pos=500)
    return b


def drawbar_organ():
    b = voice("Drawbar Organ", 20, sync=False)
    osc(b, 1, "sine", 49, 30)
    osc(b, 2, "sine", 98, 64, attack_pos=3)
    overdrive(b, 21)                                           # 1.20
    return b


def reed_organ():
    b = voice("Reed Organ", 20, smooth=400)
    osc(b, 1, "square", 44, 20)
    osc(b, 2, "triangular", 220, 80, attack_pos=10)
    return b


def pipe_organ():
    b = voice("Pipe Organ", 30, sync=False)
    osc(b, 1, "sine", 21, 33)
    osc(b, 2, "sine", 105, 72, attack_pos=30)
    return b


def harp():
    b = voice("Harp", 32, smooth=500, sync=False)
    osc(b, 1, "sine", 98, 50, attack_pos=0, decay_pos=50)
    osc(b, 2, "triangular", 196, 80, attack_pos=0, decay_pos=200)
    return b


def nylon_guitar():
    b = voice("Nylon Guitar", 24, smooth=120)
    osc(b, 1, "sine", 11, 30, attack_pos=0, decay_pos=38)
    osc(b, 2, "sawtooth", 110, 80, attack_pos=1, decay_pos=150)
    return b


def marimba():
    b = voice("Marimba", 12, sync=False)
    osc(b, 1, "sine", 105, 64, attack_pos=0, decay_pos=10)
    osc(b, 2, "sine", 262, 56, attack_pos=1, decay_pos=75)
    return b


def tubular_bell():
    b = voice("Tubular Bell", 60, sync=False)
    osc(b, 1, "sine", 103, 80, attack_pos=0, decay_pos=190)
    osc(b, 2, "sine", 294, 50, attack_pos=1, decay_pos=375)
    return b


def glockenspiel():
    b = voice("Glockenspiel", 24, sync=False)
    osc(b, 1, "sine", 420, 34, attack_pos=0, decay_pos=25)
    osc(b, 2, "sine", 1050, 66, attack_pos=1, decay_pos=150)
    return b


def tine_piano():
    b = voice("Tine Piano", 30, sync=False)
    osc(b, 1, "sine", 110, 86, attack_pos=0, decay_pos=75)
    osc(b, 2, "sine", 220, 58, attack_pos=2)
    return b


def kick():
    b = voice("Kick", 8, sync=False)
    osc(b, 1, "sine", 30, 192, attack_pos=0, decay_pos=4)
    osc(b, 2, "sine", 50, 50, attack_pos=1, decay_pos=44)
    return b


def snare():
    b = voice("Snare", 6, slide=(10000, False))
    osc(b, 1, "square", 3137, 144, attack_pos=0, decay_pos=31)
    osc(b, 2, "triangular", 180, 50, attack_pos=0, decay_pos=25)
    return b


def hi_hat():
    b = voice("Closed Hi-Hat", 3, slide=(10000, False))
    osc(b, 1, "square", 9871, 80, attack_pos=0, decay_pos=8)
    osc(b, 2, "square", 7350, 50, attack_pos=0, decay_pos=10)
    return b


def laser():
    b = voice("Laser", 10, slide=(3000, False))
    osc(b, 1, "sawtooth", 800, 71)
    osc(b, 2, "sine", 220, 56, attack_pos=1, decay_pos=62)
    return b


def drone():
    b = voice("Drone", 60, smooth=80)
    osc(b, 1, "triangular", 8, 40)
    osc(b, 2, "sawtooth", 55, 60, attack_pos=750)
    return b


def rising_sweep():
    b = voice("Rising Sweep", 50, smooth=300, slide=(30, True))
    osc(b, 1, "sine", 5, 40)
    osc(b, 2, "sawtooth", 110, 60, attack_pos=500, decay_pos=312)
    return b


# (path under presets/, maker, sustained: loops seamlessly with --loop auto)
LIBRARY = [
    ("bass/sub-bass", sub_bass, True),
    ("bass/finger-bass", finger_bass, False),
    ("bass/sync-bass", sync_bass, True),
    ("lead/saw-lead", saw_lead, True),
    ("lead/square-lead", square_lead, True),
    ("lead/distorted-lead", distorted_lead, True),
    ("pad/warm-pad", warm_pad, True),
    ("pad/glass-pad", glass_pad, True),
    ("pad/dark-pad", dark_pad, True),
    ("organ/drawbar-organ", drawbar_organ, True),
    ("organ/reed-organ", reed_organ, True),
    ("organ/pipe-organ", pipe_organ, True),
    ("pluck/harp", harp, False),
    ("pluck/nylon-guitar", nylon_guitar, False),
    ("pluck/marimba", marimba, False),
    ("bell/tubular-bell", tubular_bell, False),
    ("bell/glockenspiel", glockenspiel, False),
    ("bell/tine-piano", tine_piano, True),
    ("percussion/kick", kick, False),
    ("percussion/snare", snare, False),
    ("percussion/hi-hat", hi_hat, False),
    ("effect/laser", laser, False),
    ("effect/drone", drone, True),
    ("effect/rising-sweep", rising_sweep, False),
]


PRESETS = {"bass": bass, "bell": bell, "pluck": pluck, "pad": pad}


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = [(name, make) for name, make in PRESETS.items()]
    files += [(path, make) for path, make, _ in LIBRARY]
    for name, make in files:
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        with open(os.path.join(folder, name + ".tph"), "wb") as f:
            f.write(bytes(make()))


if __name__ == "__main__":
    main(sys.argv)
