#!/usr/bin/env python3
"""Draws the report lists' six 16x16 row images as RGBA PNGs (python3 standard library only).

Run from this folder to redraw them: ./make_report_icons.py. The PNGs are committed; the build only
copies them into the program folder.
"""
import math
import struct
import zlib

SIZE = 16
SAMPLES = 4  # per pixel and axis, for smooth edges


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def segment(x0, y0, x1, y1, w):
    """A stroke of width w from (x0, y0) to (x1, y1) with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2

    return inside


def triangle(ax, ay, bx, by, cx, cy):
    def side(px, py, qx, qy, x, y):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    def inside(x, y):
        d1 = side(ax, ay, bx, by, x, y)
        d2 = side(bx, by, cx, cy, x, y)
        d3 = side(cx, cy, ax, ay, x, y)
        return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)

    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def render(layers):
    """layers: (shape, (r, g, b)) painted in order; returns rows of RGBA bytes."""
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    colour = None
                    for shape, rgb in layers:
                        if shape(x, y):
                            colour = rgb
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if acc[3]:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                              round(alpha * 255)])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


WHITE = (255, 255, 255)
C = 8.0  # centre

ICONS = {
    # grey disc with a lighter core: a row that says nothing good or bad
    "report-neutral.png": [(circle(C, C, 6.5), (120, 124, 130)), (circle(C, C, 5.2), (176, 180, 186)),
                           (circle(C, C, 2.0), WHITE)],
    # red disc with a white cross
    "report-error.png": [(circle(C, C, 7.2), (196, 32, 32)), (segment(5.2, 5.2, 10.8, 10.8, 2.0), WHITE),
                         (segment(10.8, 5.2, 5.2, 10.8, 2.0), WHITE)],
    # amber triangle with a dark exclamation mark
    "report-warning.png": [(triangle(C, 1.0, 15.2, 14.6, 0.8, 14.6), (150, 100, 0)),
                           (triangle(C, 2.9, 13.6, 13.6, 2.4, 13.6), (250, 196, 40)),
                           (segment(C, 6.0, C, 9.6, 1.8), (40, 30, 0)), (circle(C, 11.9, 1.0), (40, 30, 0))],
    # green disc with a white tick
    "report-success.png": [(circle(C, C, 7.2), (30, 140, 60)), (segment(4.4, 8.2, 6.9, 10.8, 2.0), WHITE),
                           (segment(6.9, 10.8, 11.7, 5.4, 2.0), WHITE)],
    # blue speech bubble with three dots
    "report-message.png": [(rect(1.0, 2.5, 15.0, 11.5), (40, 100, 200)), (triangle(4.0, 11.0, 8.0, 11.0, 3.5, 15.0),
                                                                          (40, 100, 200)),
                           (circle(4.8, 7.0, 1.1), WHITE), (circle(C, 7.0, 1.1), WHITE),
                           (circle(11.2, 7.0, 1.1), WHITE)],
    # grey ring: free for rows of another kind
    "report-spare.png": [(ring(C, C, 4.4, 6.8), (110, 110, 120))],
}

if __name__ == "__main__":
    for name, layers in ICONS.items():
        write_png(name, render(layers))
