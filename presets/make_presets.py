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


PRESETS = {"bass": bass, "bell": bell, "pluck": pluck, "pad": pad}


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in PRESETS.items():
        with open(os.path.join(folder, name + ".tph"), "wb") as f:
            f.write(bytes(make()))


if __name__ == "__main__":
    main(sys.argv)
