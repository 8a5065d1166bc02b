#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program icon: the outline of the full view of the set (the
heart-shaped body, the round bulb and the spike to its left) in dark green
with a pale cyan rim, on black. Writes icons/setscape-<size>.png for each size.

    python3 make-icons.py [OUTPUT_DIR]
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)
BLACK = (0, 0, 0)
GREEN = (0, 100, 0)       # inside the set
CYAN = (175, 238, 238)    # the rim just outside its boundary
LEFT, RIGHT = -2.15, 0.65  # real range shown; the imaginary range is centred on 0
LIMIT = 250


def classify(cr, ci, rim):
    """0 outside, 1 inside, 2 within `rim` of the boundary (outside)."""
    # The main body and the round bulb are inside: skip iterating them.
    q = (cr - 0.25) ** 2 + ci * ci
    if q * (q + (cr - 0.25)) <= 0.25 * ci * ci or (cr + 1.0) ** 2 + ci * ci <= 0.0625:
        return 1
    zr = zi = 0.0
    dr, di = 0.0, 0.0
    for _ in range(LIMIT):
        # dz <- 2 z dz + 1, z <- z^2 + c
        dr, di = 2.0 * (zr * dr - zi * di) + 1.0, 2.0 * (zr * di + zi * dr)
        zr, zi = zr * zr - zi * zi + cr, 2.0 * zr * zi + ci
        m = zr * zr + zi * zi
        if m > 1e6:
            # Distance estimate to the set.
            dist = 0.5 * math.sqrt(m) * math.log(m) * 0.5 / math.hypot(dr, di)
            return 2 if dist < rim else 0
    return 1


def render(size):
    span = RIGHT - LEFT
    unit = span / size
    rim = unit * (0.35 if size <= 32 else 0.6 if size <= 48 else 1.2)
    ss = 4 if size <= 48 else 3
    colours = (BLACK, GREEN, CYAN)
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0, 0, 0]
            for sy in range(ss):
                ci = span / 2 - (y + (sy + 0.5) / ss) * unit
                for sx in range(ss):
                    cr = LEFT + (x + (sx + 0.5) / ss) * unit
                    c = colours[classify(cr, ci, rim)]
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
            row += bytes(round(v / (ss * ss)) for v in acc)
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "icons")
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        write_png(os.path.join(out, "setscape-%d.png" % size), size, render(size))


if __name__ == "__main__":
    main()
