#!/usr/bin/env python3
"""Draws k10's icon, packaging/k10.ico: "K10" in white on a rounded teal
square, at 16, 24, 32, 48 and 256 pixels (the last as PNG, as Windows keeps
its large icons). Run it again after changing the drawing:
    python3 packaging/make_icon.py packaging/k10.ico"""
import math
import struct
import sys
import zlib

TEAL = (0x1F, 0x6F, 0x78)
WHITE = (0xFF, 0xFF, 0xFF)
SIZES = [16, 24, 32, 48, 256]


def in_rounded_square(x, y):
    inset, radius = 0.03, 0.18
    cx = min(max(x, inset + radius), 1 - inset - radius)
    cy = min(max(y, inset + radius), 1 - inset - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def near_segment(x, y, a, b, half_width):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half_width


def in_letters(x, y):
    """K, 1 and 0, in strokes, between y 0.30 and 0.70."""
    w = 0.055
    top, bottom, middle = 0.31, 0.69, 0.50
    strokes = [
        ((0.15, top), (0.15, bottom)),  # K
        ((0.17, middle + 0.02), (0.34, top)),
        ((0.21, middle - 0.02), (0.35, bottom)),
        ((0.50, top), (0.50, bottom)),  # 1
        ((0.50, top), (0.42, top + 0.08)),
    ]
    if any(near_segment(x, y, a, b, w) for a, b in strokes):
        return True
    # 0: a ring
    cx, cy, rx, ry = 0.74, middle, 0.12, 0.19
    outer = ((x - cx) / (rx + w)) ** 2 + ((y - cy) / (ry + w)) ** 2 <= 1
    inner = ((x - cx) / (rx - w)) ** 2 + ((y - cy) / (ry - w)) ** 2 <= 1
    return outer and not inner


def pixels(size):
    """Rows top down, each pixel (r, g, b, a), drawn 4 by 4 samples a pixel."""
    samples = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            square = letters = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    if in_rounded_square(x, y):
                        square += 1
                        letters += in_letters(x, y)
            n = samples * samples
            if square == 0:
                row.append((0, 0, 0, 0))
                continue
            share = letters / square
            colour = tuple(round(t + (w - t) * share) for t, w in zip(TEAL, WHITE))
            row.append(colour + (round(255 * square / n),))
        rows.append(row)
    return rows


def bitmap(size):
    """A 32-bit DIB as an icon holds it: bottom up, BGRA, then an AND mask."""
    rows = pixels(size)
    colours = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colours) + len(mask),
                         0, 0, 0, 0)
    return header + colours + mask


def png(size):
    rows = pixels(size)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon():
    images = [png(size) if size >= 256 else bitmap(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(icon())
