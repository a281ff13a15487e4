#!/usr/bin/env python3
"""make-icon.py OUT.ico

Draws Tavrel's application icon (the picture of data/tavrel.svg: a framed landscape with a
brush over it) at 16, 24, 32, 48 and 64 pixels and writes them as one Windows icon file, each
size a 32-bit DIB with its AND mask. Plain Python, no imaging library: every shape is sampled
4 x 4 times per pixel on the SVG's 64 x 64 grid."""
import struct
import sys

SIZES = (16, 24, 32, 48, 64)
SAMPLES = 4


def rounded_rect(x, y, w, h, r):
    def inside(px, py):
        if not (x <= px <= x + w and y <= py <= y + h):
            return False
        cx = min(max(px, x + r), x + w - r)
        cy = min(max(py, y + r), y + h - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def polygon(points):
    def inside(px, py):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def colour(hex_text):
    return tuple(int(hex_text[i:i + 2], 16) for i in (1, 3, 5))


# Back to front, as the SVG paints them (the frame's stroke as a larger rectangle).
SHAPES = [
    (rounded_rect(2, 2, 60, 60, 10), colour("#1f4e5f")),
    (rounded_rect(8.5, 10.5, 47, 39, 3.5), colour("#c9a227")),
    (rounded_rect(11.5, 13.5, 41, 33, 1), colour("#f4ecd8")),
    (circle(42, 22, 5), colour("#e8833a")),
    (polygon([(12, 46), (26, 28), (34, 38), (40, 31), (52, 46)]), colour("#3f7d4e")),
    (polygon([(47, 40), (58, 55), (55, 58), (43, 44)]), colour("#8b5a2b")),
    (polygon([(43, 44), (47, 40), (44, 37), (40, 37.5), (38.5, 40), (39, 45)]), colour("#d64541")),
]


def pixel(size, col, row):
    total = [0, 0, 0, 0]
    step = 64 / size / SAMPLES
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px = (col * SAMPLES + sx + 0.5) * step
            py = (row * SAMPLES + sy + 0.5) * step
            for inside, rgb in reversed(SHAPES):
                if inside(px, py):
                    total[0] += rgb[0]
                    total[1] += rgb[1]
                    total[2] += rgb[2]
                    total[3] += 255
                    break
    n = SAMPLES * SAMPLES
    alpha = total[3] // n
    if alpha == 0:
        return (0, 0, 0, 0)
    covered = total[3] // 255
    return tuple(total[i] // covered for i in range(3)) + (alpha,)


def dib(size):
    rows = []
    for row in reversed(range(size)):  # bottom-up
        rows.append(b"".join(struct.pack("BBBB", b, g, r, a)
                             for r, g, b, a in (pixel(size, c, row) for c in range(size))))
    mask_stride = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         size * size * 4 + mask_stride * size, 0, 0, 0, 0)
    return header + b"".join(rows) + bytes(mask_stride * size)


def main():
    images = [dib(s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
