#!/usr/bin/env python3
"""Draws the File Explorer list's ten 16x16 status images as RGBA PNGs, in the list's image order
(folder, valid, invalid, well-formed, not well-formed, no results, signature not verified,
signature valid, signature invalid, rules with warnings).

Run from this folder to redraw them: ./make_explorer_icons.py. The PNGs are committed; the build only
copies them into the program folder. The drawing helpers are the report images' own.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "report"))
from make_report_icons import WHITE, circle, rect, render, ring, segment, triangle, write_png  # noqa: E402

C = 8.0
GREEN = (30, 140, 60)
RED = (196, 32, 32)
TEAL = (20, 120, 150)
ORANGE = (214, 110, 20)
SEAL = (70, 80, 160)


def seal(colour):
    """A rosette: a disc with a ribbon below it, the mark of a signed file."""
    return [(triangle(4.5, 9.0, 7.5, 9.0, 4.0, 15.5), colour), (triangle(8.5, 9.0, 11.5, 9.0, 12.0, 15.5), colour),
            (circle(C, 6.5, 5.5), colour), (circle(C, 6.5, 3.6), WHITE)]


ICONS = {
    # a folder: back flap, tab and body
    "explorer-folder.png": [(rect(1.0, 3.0, 7.0, 5.0), (190, 140, 30)), (rect(1.0, 4.5, 15.0, 13.5), (190, 140, 30)),
                            (rect(1.8, 6.0, 14.2, 12.8), (246, 196, 70))],
    # green disc with a white tick
    "explorer-valid.png": [(circle(C, C, 7.2), GREEN), (segment(4.4, 8.2, 6.9, 10.8, 2.0), WHITE),
                           (segment(6.9, 10.8, 11.7, 5.4, 2.0), WHITE)],
    # red disc with a white cross
    "explorer-invalid.png": [(circle(C, C, 7.2), RED), (segment(5.2, 5.2, 10.8, 10.8, 2.0), WHITE),
                             (segment(10.8, 5.2, 5.2, 10.8, 2.0), WHITE)],
    # teal square with a tick: well-formed, not validated
    "explorer-wellformed.png": [(rect(1.5, 1.5, 14.5, 14.5), TEAL), (segment(4.4, 8.2, 6.9, 10.8, 2.0), WHITE),
                                (segment(6.9, 10.8, 11.7, 5.4, 2.0), WHITE)],
    # orange square with a cross: not well-formed, or a check that stopped with messages
    "explorer-notwellformed.png": [(rect(1.5, 1.5, 14.5, 14.5), ORANGE),
                                   (segment(5.2, 5.2, 10.8, 10.8, 2.0), WHITE),
                                   (segment(10.8, 5.2, 5.2, 10.8, 2.0), WHITE)],
    # grey ring with a dash: not checked yet
    "explorer-noresults.png": [(ring(C, C, 4.6, 6.6), (150, 150, 158)), (segment(5.6, C, 10.4, C, 1.6),
                                                                          (150, 150, 158))],
    # blue seal with a question mark's dot: signed, not verified
    "explorer-signature.png": seal(SEAL) + [(circle(C, 6.5, 1.4), SEAL)],
    # green seal: verified and valid
    "explorer-signature-valid.png": seal(GREEN) + [(segment(6.3, 6.6, 7.5, 7.8, 1.3), GREEN),
                                                   (segment(7.5, 7.8, 9.9, 5.0, 1.3), GREEN)],
    # red seal: verified and not valid
    "explorer-signature-invalid.png": seal(RED) + [(segment(6.6, 5.1, 9.4, 7.9, 1.3), RED),
                                                   (segment(9.4, 5.1, 6.6, 7.9, 1.3), RED)],
    # amber triangle with a dark exclamation mark: rules with messages but no error
    "explorer-rules-warnings.png": [(triangle(C, 1.0, 15.2, 14.6, 0.8, 14.6), (150, 100, 0)),
                                    (triangle(C, 2.9, 13.6, 13.6, 2.4, 13.6), (250, 196, 40)),
                                    (segment(C, 6.0, C, 9.6, 1.8), (40, 30, 0)), (circle(C, 11.9, 1.0), (40, 30, 0))],
}

if __name__ == "__main__":
    for name, layers in ICONS.items():
        write_png(name, render(layers))
