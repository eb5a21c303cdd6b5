#!/usr/bin/env python3
"""Draws the log console's check-box pictures: content/Image/checkbox_false.png (an empty box) and
content/Image/checkbox_true.png (the box with a tick), 200 x 200 RGBA, white on transparent.

    python3 tools/make_checkbox_pictures.py [content folder]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 200
BORDER = 14       # pixels, the box's frame
INSET = 20        # pixels from the picture's edge to the frame
RADIUS = 24       # pixels, rounded corners of the frame
TICK = [(52, 104), (88, 142), (150, 60)]  # the tick's path, y down
TICK_WIDTH = 18   # pixels


def rounded_box_distance(x, y):
    """Signed distance from (x, y) to the frame's outline (negative inside)."""
    half = (SIZE - 2 * INSET) / 2
    cx = cy = SIZE / 2
    qx = abs(x - cx) - (half - RADIUS)
    qy = abs(y - cy) - (half - RADIUS)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - RADIUS


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies `distance` pixels outside a shape."""
    return max(0.0, min(1.0, 0.5 - distance))


def picture(ticked):
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter: none
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            d = rounded_box_distance(px, py)
            alpha = coverage(abs(d + BORDER / 2) - BORDER / 2)  # the frame only
            if ticked:
                t = min(segment_distance(px, py, TICK[i], TICK[i + 1]) for i in range(len(TICK) - 1))
                alpha = max(alpha, coverage(t - TICK_WIDTH / 2))
            row += bytes([255, 255, 255, round(alpha * 255)])
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content")
    folder = os.path.join(content, "Image")
    os.makedirs(folder, exist_ok=True)
    for name, ticked in (("checkbox_false", False), ("checkbox_true", True)):
        path = os.path.join(folder, name + ".png")
        with open(path, "wb") as out:
            out.write(png(picture(ticked)))
        print(path)


if __name__ == "__main__":
    main()
