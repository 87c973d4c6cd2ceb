#!/usr/bin/python3
"""Draws the Call Log's call-type pictures (python3-pil): bitmap 290, the
rows' icons (34 x 34 each), and bitmap 310, the type bar's and drop list's
icons (20 x 20 each); frames dialled, received, missed, on magenta."""
import sys

from PIL import Image, ImageDraw

MAGENTA = (255, 0, 255)  # transparent
BLACK = (0, 0, 0)
HANDSET = (48, 48, 48)
# dialled: green arrow out; received: blue arrow in; missed: red cross
COLOURS = [(0, 144, 0), (0, 64, 208), (208, 0, 0)]


def handset(d, x, y, s):
    """A handset lying on its back, s pixels wide, its top-left at (x, y)."""
    u = s / 20.0
    d.rounded_rectangle((x + 1 * u, y + 4 * u, x + 19 * u, y + 9 * u), radius=max(1, int(2 * u)), fill=HANDSET)
    d.rectangle((x + 1 * u, y + 4 * u, x + 5 * u, y + 12 * u), fill=HANDSET)
    d.rectangle((x + 15 * u, y + 4 * u, x + 19 * u, y + 12 * u), fill=HANDSET)


def mark(d, kind, x, y, s):
    """The type's mark in a square s wide at (x, y)."""
    c = COLOURS[kind]
    w = max(2, int(s / 8))
    if kind == 2:
        d.line((x, y, x + s, y + s), fill=c, width=w)
        d.line((x + s, y, x, y + s), fill=c, width=w)
        return
    mid = y + s / 2
    if kind == 0:  # out: shaft to the right, head at the right
        d.line((x, mid, x + s, mid), fill=c, width=w)
        d.polygon([(x + s, mid), (x + s / 2, y), (x + s / 2, y + s)], fill=c)
    else:  # in: head at the left
        d.line((x, mid, x + s, mid), fill=c, width=w)
        d.polygon([(x, mid), (x + s / 2, y), (x + s / 2, y + s)], fill=c)


def strip(size, handset_size, mark_size):
    img = Image.new("RGB", (3 * size, size), MAGENTA)
    d = ImageDraw.Draw(img)
    for kind in range(3):
        left = kind * size
        pad = (size - handset_size) // 2
        handset(d, left + pad, size - handset_size * 13 // 20 - pad, handset_size)
        m = mark_size
        mark(d, kind, left + size - m - 2, 2, m)
    return img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    strip(34, 26, 12).save(out + "/290_call_types.png")
    strip(20, 16, 8).save(out + "/310_call_type_icons.png")


if __name__ == "__main__":
    main()
