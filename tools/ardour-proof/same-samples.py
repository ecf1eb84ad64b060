#!/usr/bin/env python3
"""Exit 0 when two 32-bit float WAV files hold the same channels and the same samples, bit for bit.

Compares the data chunks themselves: converting through another tool (sox works in 32-bit
integers) would round away the low bits of quiet samples.
  same-samples.py A.wav B.wav
"""
import struct
import sys


def float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    fmt = samples = None
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[at + 8:at + 24])
        elif kind == b"data":
            samples = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit(f"{path}: no fmt or data chunk")
    tag, channels, _, _, _, bits = fmt
    if tag not in (3, 0xFFFE) or bits != 32:
        sys.exit(f"{path}: not 32-bit float samples")
    return channels, samples


a, b = float_wav(sys.argv[1]), float_wav(sys.argv[2])
sys.exit(0 if a == b else 1)
