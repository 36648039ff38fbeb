#!/usr/bin/env python3
"""Draws toxbase-64.png, the 64x64 picture of toxbase.svg, with no library
beyond Python's own: the same shapes, each pixel sampled 4x4 times."""
import math
import struct
import sys
import zlib

SIZE, SAMPLES = 64, 4


def colour(hex_rgb):
    return tuple(int(hex_rgb[i:i + 2], 16) for i in (1, 3, 5))


def rounded_rect(x0, y0, w, h, r):
    def inside(x, y):
        if not (x0 <= x <= x0 + w and y0 <= y <= y0 + h):
            return False
        cx = min(max(x, x0 + r), x0 + w - r)
        cy = min(max(y, y0 + r), y0 + h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def rect(x0, y0, w, h):
    return rounded_rect(x0, y0, w, h, 0)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def lower_arc(cx, cy, rx, ry, width):
    # The lower half of an ellipse's outline, stroked.
    def inside(x, y):
        if y < cy or not (cx - rx <= x <= cx + rx):
            return False
        r = math.hypot((x - cx) / rx, (y - cy) / ry)
        return abs(r - 1) * ry <= width / 2
    return inside


def drop(scale=1.0):
    # Apex (44,29), the circle about (44,44) of radius 9 and the two points
    # where the lines from the apex touch it.
    apex, t1, t2 = (44, 29), (51.2, 38.6), (36.8, 38.6)

    def side(a, b, p):
        return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])

    def inside(x, y):
        x, y = 44 + (x - 44) / scale, 44 + (y - 44) / scale
        if (x - 44) ** 2 + (y - 44) ** 2 <= 81:
            return True
        p = (x, y)
        s = [side(apex, t1, p), side(t1, t2, p), side(t2, apex, p)]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


SHAPES = [
    (rounded_rect(4, 4, 56, 56, 10), colour("#1f5f7a")),
    (rect(12, 14, 30, 32), colour("#dfe9ee")),
    (ellipse(27, 46, 15, 5), colour("#dfe9ee")),
    (lower_arc(27, 25, 15, 5, 1.5), colour("#7f9ca8")),
    (lower_arc(27, 35, 15, 5, 1.5), colour("#7f9ca8")),
    (ellipse(27, 14, 15, 5), colour("#ffffff")),
    (drop(1.3), colour("#1f5f7a")),
    (drop(), colour("#d9342b")),
]


def pixel(px, py):
    r = g = b = a = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x, y = px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES
            hit = None
            for inside, rgb in SHAPES:
                if inside(x, y):
                    hit = rgb
            if hit:
                r, g, b, a = r + hit[0], g + hit[1], b + hit[2], a + 1
    n = SAMPLES * SAMPLES
    # Straight (not premultiplied) alpha, as PNG wants it.
    if a == 0:
        return (0, 0, 0, 0)
    return (round(r / a), round(g / a), round(b / a), round(255 * a / n))


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "toxbase-64.png"
    with open(out, "wb") as f:
        f.write(png([[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]))
