#!/usr/bin/env python3
"""Draws the programs' icons (a gauge on a rounded tile) as PNG files of the hicolor theme.

Usage: packaging/icons/make_icons.py   (writes hicolor/<size>/apps/<name>.png beside it)
"""
import math
import os
import struct
import zlib

# Tile colour per program: the server blue-grey, the wizard green.
PROGRAMS = {"trelonsrv": (52, 84, 122), "metrovik": (40, 128, 84)}
SIZES = (16, 32, 48, 64, 128, 256)
SAMPLES = 4  # supersampling per axis, for smooth edges


def inside_rounded_square(x, y, r):
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half_width


def shade(x, y, tile):
    """Colour (r, g, b, a) at a point of the unit square."""
    if not inside_rounded_square(x, y, 0.18):
        return (0, 0, 0, 0)
    d = math.hypot(x - 0.5, y - 0.58)
    angle = math.atan2(0.58 - y, x - 0.5)
    if near_segment(x, y, 0.5, 0.58, 0.5 + 0.3 * math.cos(0.9), 0.58 - 0.3 * math.sin(0.9), 0.035):
        return (230, 70, 50, 255)  # needle
    if d <= 0.06:
        return (255, 255, 255, 255)  # hub
    if 0.3 <= d <= 0.37 and -0.25 <= angle <= math.pi + 0.25:
        return (255, 255, 255, 255)  # scale arc
    return tile + (255,)


def png(size, tile):
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            acc = [0, 0, 0, 0]
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    c = shade((i + (si + 0.5) / SAMPLES) / size, (j + (sj + 0.5) / SAMPLES) / size, tile)
                    for k in range(3):
                        acc[k] += c[k] * c[3]
                    acc[3] += c[3]
            a = acc[3] / SAMPLES**2
            rgb = [int(acc[k] / acc[3]) if acc[3] else 0 for k in range(3)]
            row += bytes(rgb + [int(a)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, tile in PROGRAMS.items():
        for size in SIZES:
            folder = os.path.join(here, "hicolor", f"{size}x{size}", "apps")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, name + ".png"), "wb") as f:
                f.write(png(size, tile))


if __name__ == "__main__":
    main()
