#!/usr/bin/env python3
"""Draws lumera.ico: one 32x32 image, 24 bits per pixel, a page with text lines under a
magnifying glass. Run it again after changing the drawing; the .ico is committed beside it."""
import struct
import sys

SIZE = 32
BACKGROUND = (0, 128, 128)  # shows only where the AND mask is not honoured
pixels = [[None] * SIZE for _ in range(SIZE)]


def put(x, y, colour):
    if 0 <= x < SIZE and 0 <= y < SIZE:
        pixels[y][x] = colour


# The page: white with a dark outline and a folded top-right corner.
for y in range(2, 30):
    for x in range(4, 24):
        if x - 17 > y - 2:  # the folded-off corner
            continue
        edge = x in (4, 23) or y in (2, 29) or x - 17 == y - 2
        put(x, y, (60, 60, 70) if edge else (252, 252, 246))
for i in range(7):  # the fold
    put(17, 2 + i, (60, 60, 70))
    put(17 + i, 8, (60, 60, 70))
    for x in range(18, 17 + i + 1):
        put(x, 2 + i + 1 if 2 + i + 1 < 8 else 7, (210, 210, 200))

# Text lines on the page.
for y, length in ((11, 14), (14, 15), (17, 12), (20, 15), (23, 9)):
    for x in range(7, 7 + length):
        put(x, y, (90, 110, 160))

# The magnifying glass: a blue ring with a pale lens and a brown handle.
cx, cy, outer, inner = 19, 18, 7.5, 5.5
for y in range(SIZE):
    for x in range(SIZE):
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        if inner <= d <= outer:
            put(x, y, (20, 70, 170))
        elif d < inner:
            base = pixels[y][x] or (255, 255, 255)
            put(x, y, tuple((c + l) // 2 for c, l in zip(base, (200, 230, 255))))
for step in range(9):
    for w in range(-1, 2):
        put(24 + step + w, 23 + step, (120, 70, 30))
        put(24 + step, 23 + step + w, (120, 70, 30))

# Image data: rows bottom-up, BGR, then the 1-bit AND mask (1 = transparent).
xor = bytearray()
mask = bytearray()
for y in reversed(range(SIZE)):
    bits = 0
    for x in range(SIZE):
        colour = pixels[y][x]
        r, g, b = colour or BACKGROUND
        xor += bytes((b, g, r))
        bits = (bits << 1) | (1 if colour is None else 0)
    mask += bits.to_bytes(4, "big")
header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
image = header + xor + mask
icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 22)
out = sys.argv[1] if len(sys.argv) > 1 else __file__.rsplit("/", 1)[0] + "/lumera.ico"
with open(out, "wb") as f:
    f.write(icon + image)
