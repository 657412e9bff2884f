#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The instrument seeds are the freshly started program's record with one
hostile change each; the byte after the record picks the way out of the
renderer (0 WAVE, 1 headerless, 2 extended instrument, 3 memory).
Run it again after changing a seed here; the files are committed. Two patch
seeds come from the renderer instead (`tessaphon-render --length 0.05
presets/pad/glass-pad.tph` to .ogg and .flac: ogg_rendered, flac_rendered),
since an Ogg Vorbis stream is not written by hand.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def real48(v):
    if v == 0:
        return bytes(6)
    m, e = math.frexp(abs(v))           # v = m * 2^e, 0.5 <= m < 1
    f = int(math.floor((2 * m - 1) * 2 ** 39 + 0.5))
    exp = e - 1 + 129
    if f == 2 ** 39:
        f, exp = 0, exp + 1
    assert 0 < exp < 256, v
    out = bytearray(exp.to_bytes(1, "little") + f.to_bytes(5, "little"))
    if v < 0:
        out[5] |= 0x80
    return bytes(out)


def fresh():
    b = bytearray(456)
    b[0:2] = b"\x56\x01"
    b[10] = 39
    b[11:50] = b"Default Sample Name" + b" " * 20
    put = lambda at, v: b.__setitem__(slice(at, at + len(v)), v)
    put(52, real48(0.5))
    put(58, real48(220.0))
    put(64, real48(110.0))
    put(70, real48(1.0))
    put(76, real48(1.0))
    for kind, p in ((82, 84), (229, 230)):
        b[kind] = 1
        put(p, real48(1.0))
        put(p + 6, real48(1.0))
        b[p + 12] = 1   # Upper
        b[p + 14] = 1   # ParabolicMode
    b[396] = 1
    put(398, bytes.fromhex("826666666606"))
    put(406, real48(10.0))
    put(412, real48(10.0))
    b[418] = 1
    put(420, bytes.fromhex("7914B35E0C65"))
    put(428, real48(1.0))
    put(434, real48(1.0))
    b[440] = 1
    put(442, bytes.fromhex("82CDCCCCCC0C"))
    put(448, bytes.fromhex("81CDCCCCCC0C"))
    return b


OFF = dict(SampleLength=52, Osc1Freq=58, Osc2Freq=64, Osc1Ampl=70, Osc2Ampl=76, Osc1Kind=82,
           Osc1Param1=84, Osc1Lower=97, Osc1ParabolicMode=98, Osc1CustomFile=100, Osc2Kind=229,
           Osc2Param1=230, Osc2ParabolicMode=244, Osc2CustomFile=246, Osc1EnvOn=375, Osc1Attack=376,
           Osc1Decay=380, Osc2EnvOn=384, Osc2Attack=388, Osc2Decay=392, SmoothOn=396,
           SmoothPower=398, PinchOn=404, PinchPower=406, PinchThreshold=412, SlideOn=418,
           SlideRatio=420, SlideUpDown=426, OverDrive=428, Attenuate=434, AutoSync=440,
           IntMul=442, DivFact=448, InstrName=10)


def instrument(way=0, **fields):
    b = fresh()
    for name, v in fields.items():
        at = OFF[name]
        if isinstance(v, bytes):
            b[at:at + len(v)] = v
        elif isinstance(v, float):
            b[at:at + 6] = real48(v)
        elif name.endswith(("Attack", "Decay")):
            b[at:at + 4] = struct.pack("<i", v)
        else:
            b[at] = v
    return bytes(b) + bytes([way])


# The harness sends a custom name to one of its own files by the name's first
# character (see instrument_fuzz.cpp): "1" a folder, "2" a FIFO, "6" a file
# holding the rest of the name, ":" a good .TWF file, ";" a damaged one.
def custom_name(first, rest=b"", length=None):
    text = first + rest
    return bytes([len(text) if length is None else length]) + text


INSTRUMENT = {
    "fresh": bytes(fresh()),
    "short": bytes(fresh()[:100]),
    "sine_sign_raw": instrument(1, Osc1Kind=8, Osc2Kind=8),
    "kind13_none": instrument(Osc1Kind=13, Osc2Kind=255),
    "circular_below_1": instrument(Osc1Kind=11, Osc1Param1=0.5),
    "circular_2": instrument(2, Osc2Kind=11, Osc2Param1=2.0),
    "freq_zero": instrument(Osc1Freq=0.0, Osc2Freq=0.0),
    "freq_negative": instrument(3, Osc1Freq=-220.0, Osc2Freq=-110.0, SlideUpDown=1),
    "freq_1e30": instrument(Osc1Freq=1e30, Osc2Freq=1e30),
    "envelope_overflow": instrument(3, Osc1EnvOn=1, Osc1Attack=2**31 - 1, Osc1Decay=100000000,
                                    Osc2EnvOn=1, Osc2Attack=-5, Osc2Decay=-2**31),
    "attenuate_3": instrument(1, Attenuate=3.0, Osc1Ampl=10.0, OverDrive=10.99),
    "parabolic_7": instrument(Osc1Kind=10, Osc1ParabolicMode=7, Osc2Kind=10, Osc2ParabolicMode=0),
    "length_bytes_255": instrument(2, InstrName=b"\xff", Osc1Kind=0,
                                   Osc1CustomFile=custom_name(b"6", b"\x10\x20" * 30, 255)),
    "custom_kinds": instrument(3, Osc1Kind=0, Osc2Kind=0, Osc1CustomFile=custom_name(b"1"),
                               Osc2CustomFile=custom_name(b"2")),
    "custom_twf": instrument(Osc1Kind=0, Osc2Kind=0, Osc1CustomFile=custom_name(b":"),
                             Osc2CustomFile=custom_name(b";", b"\x01\x00")),
    "sample_length_huge": instrument(SampleLength=1e30),
    "sample_length_negative": instrument(SampleLength=-1.0),
    "negative_params": instrument(Osc1Kind=6, Osc1Param1=-5.0, Osc2Kind=7, Osc2Param1=-3.0),
    "zero_divisors": instrument(3, DivFact=0.0, SmoothPower=0.0, PinchOn=1, PinchPower=0.0,
                                PinchThreshold=250.0),
    "intmul_huge": instrument(IntMul=1e38, Osc1Kind=2, Osc2Kind=2),
    "slide_up_fast": instrument(SlideUpDown=1, SlideRatio=1e9, Osc2Freq=1.0),
}

CUSTOM_WAVE = {
    "empty": b"",
    "one_byte": b"\x7f",
    "odd": b"\x01\x80\x02",
    "hundred": b"".join(struct.pack("<h", i * 300 - 15000) for i in range(100)),
    "extremes": struct.pack("<hhh", -32768, 32767, 0),
    "period_sine": b"".join(struct.pack("<h", round(32767 * math.sin(2 * math.pi * i / 4410)))
                            for i in range(4410)),
}

def twf(caption=b"Saw", version=1, length=None, entries=4410):
    head = b"TPHWAVE\x1a" + struct.pack("<HBB", version, len(caption) if length is None else length, 0)
    head += caption.ljust(64, b"\0")
    return head + b"".join(struct.pack("<i", i * 14 - 32760) for i in range(entries))


TWF = {
    "good": twf(),
    "caption_65": twf(b"x" * 64, length=65),
    "version_2": twf(version=2, entries=2),
    "short": twf(entries=100),
    "signature_only": b"TPHWAVE\x1a",
    "raw_data": struct.pack("<hhh", 1000, -1000, 7),
}

CONFIG = {
    "dos_line": b"D:\\Samples\\\r\nsecond line\r\n",
    "empty": b"",
    "line_feeds": b"/home/user/sounds/\n/elsewhere/\n",
    "ctrl_z": b"/tmp/\x1a/after/",
    "no_line_end": b"/opt/tessaphon/",
    "cr_first": b"\r/x/",
}

NUMBER = {name: text.encode("latin-1") for name, text in {
    "plain": "220.0", "point_first": ".5", "signed_exp": "+.5e1", "exp_only": "e5",
    "point_last": "5.", "exp_no_digits": "1e", "near_max": "1.7e38", "too_big": "1.8e38",
    "negative": "-3", "spaces": "  12", "zero": "0", "tiny": "0.000001", "underflow": "1e-50",
    "many_digits": "9" * 60, "huge_exponent": "1e99999999999", "trailing_space": "12 ",
}.items()}

# Modifier byte, k, then a few table entries (repeated over the table).
RAMP = b"".join(struct.pack("<i", v) for v in (0, 16000, 32760, -32760, -2**31, 2**31 - 1))
MODIFIER = {
    "custom_k_half": b"\x00" + real48(0.5) + RAMP,
    "custom_k_huge": b"\x00" + real48(1e30) + RAMP,
    "proportional_k_zero": b"\x01" + real48(0.0) + RAMP,
    "proportional_k_negative": b"\x01" + real48(-3.0) + RAMP,
    "proportional_k_tiny": b"\x01" + real48(1e-30) + RAMP,
    "mirror": b"\x02" + real48(1.0) + RAMP,
    "reverse": b"\x03" + real48(1.0) + RAMP,
    "bell": b"\x04" + real48(1.0) + RAMP,
}


def patch_payload(record, options=b"container=wav\nrate=44100\nbits=16\n", version=1):
    body = bytes([version]) + bytes(record) + struct.pack("<H", len(options)) + options
    return body + struct.pack("<I", zlib.crc32(body))


def riff_chunk(cid, body):
    return cid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def wave(data, *chunks):
    fmt = struct.pack("<HHIIHH", 1, 1, 44100, 88200, 2, 16)
    body = b"WAVE" + riff_chunk(b"fmt ", fmt) + riff_chunk(b"data", data) + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def flac_block(kind, body, last=False):
    return bytes([kind | (0x80 if last else 0)]) + len(body).to_bytes(3, "big") + body


PAYLOAD = patch_payload(fresh())
SMPL = struct.pack("<9I", 0, 0, 22676, 60, 0, 0, 0, 1, 0) + struct.pack("<6I", 0, 0, 2, 9, 0, 0)
# A sample file each, with its patch or a fault in it.
PATCH = {
    "wave": wave(bytes(16), riff_chunk(b"tPhX", PAYLOAD)),
    "wave_odd_smpl": wave(bytes(15), riff_chunk(b"smpl", SMPL), riff_chunk(b"tPhX", PAYLOAD)),
    "wave_version_2": wave(bytes(8), riff_chunk(b"tPhX", patch_payload(fresh(), version=2))),
    "wave_cut": wave(bytes(8), riff_chunk(b"tPhX", PAYLOAD))[:-40],
    "wave_bare": wave(bytes(8)),
    "flac": b"fLaC" + flac_block(0, bytes(34)) + flac_block(2, b"riff" + bytes(12))
            + flac_block(2, b"TPhX" + PAYLOAD, last=True) + bytes(16),
    "payload": PAYLOAD,
}


def presets():
    folder = os.path.join(HERE, "..", "presets")
    found = {}
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if name.endswith(".tph"):
            with open(os.path.join(folder, name), "rb") as f:
                found["preset_" + name[:-4]] = f.read()
    return found


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("instrument_fuzz", {**INSTRUMENT, **presets()})
    write("custom_wave_fuzz", CUSTOM_WAVE)
    write("config_fuzz", CONFIG)
    write("number_fuzz", NUMBER)
    write("modifiers_fuzz", MODIFIER)
    write("twf_fuzz", TWF)
    write("patch_fuzz", PATCH)
