#!/usr/bin/env python3
"""Draws the editor area's three 16x16 node images as RGBA PNGs (python3 standard library only):
0 element (also an XPath result node), 1 attribute (also a value), 2 error.

Run from this folder to redraw them: ./make_editor_icons.py. The PNGs are committed; the build only
copies them into the program folder. The drawing helpers are the report images'.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "report"))
from make_report_icons import circle, rect, render, segment, write_png  # noqa: E402

WHITE = (255, 255, 255)
C = 8.0  # centre

ICONS = {
    # blue tile with white angle brackets
    "node-element.png": [(rect(1.0, 2.0, 15.0, 14.0), (40, 100, 200)),
                         (segment(6.2, 5.0, 3.4, 8.0, 1.7), WHITE), (segment(3.4, 8.0, 6.2, 11.0, 1.7), WHITE),
                         (segment(9.8, 5.0, 12.6, 8.0, 1.7), WHITE), (segment(12.6, 8.0, 9.8, 11.0, 1.7), WHITE)],
    # green tile with a white equals sign
    "node-attribute.png": [(rect(1.0, 2.0, 15.0, 14.0), (30, 140, 60)),
                           (segment(4.6, 6.4, 11.4, 6.4, 1.8), WHITE), (segment(4.6, 9.6, 11.4, 9.6, 1.8), WHITE)],
    # red disc with a white cross
    "node-error.png": [(circle(C, C, 7.2), (196, 32, 32)), (segment(5.2, 5.2, 10.8, 10.8, 2.0), WHITE),
                       (segment(10.8, 5.2, 5.2, 10.8, 2.0), WHITE)],
}

if __name__ == "__main__":
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    for name, layers in ICONS.items():
        write_png(name, render(layers))
