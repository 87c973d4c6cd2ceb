#!/usr/bin/python3
"""Draws the logo editor's pictures as PNG files (python3-pil): the tool
palette (245, two columns by eight rows of 24-pixel cells and a one-pixel
edge), the line-width cells (197 to 199), the hue and saturation spectrum
of the Define Color dialog (299, computed as the spectrum control computes
its colours), its marker (300) and the lightness bar's arrow (301)."""
import sys

from PIL import Image, ImageDraw

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
EDGE = (128, 128, 128)
GREY = (160, 160, 160)
CELL = 24


def spectrum_colour(x, y, w, h):
    # Integer divisions truncate toward zero, as the control's do.
    def div(a, b):
        q = abs(a) // abs(b)
        return q if (a >= 0) == (b > 0) else -q

    c = w // 6
    s = x // c
    d = (x % c) * 255 // c
    a = 128 * y // h
    b = 127 * y // h
    e = div((128 - d) * y, h)
    return [
        (255 - a, d + e, b),
        (255 - d - e, 255 - a, b),
        (b, 255 - a, d + e),
        (b, 255 - d - e, 255 - a),
        (d + e, b, 255 - a),
        (255 - a, b, 255 - d - e),
    ][s]


def spectrum():
    w, h = 186, 109
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = spectrum_colour(x, y, w, h)
    return img


def marker():
    img = Image.new("RGB", (13, 13), WHITE)
    d = ImageDraw.Draw(img)
    d.ellipse((0, 0, 12, 12), outline=BLACK)
    d.ellipse((2, 2, 10, 10), outline=BLACK)
    d.point((6, 6), fill=BLACK)
    return img


def arrow():
    # Points left at the bar; drawn with AND, so white leaves the column.
    img = Image.new("RGB", (8, 15), WHITE)
    d = ImageDraw.Draw(img)
    d.polygon([(0, 7), (7, 0), (7, 14)], fill=BLACK)
    return img


def cell_origin(tool):
    return (tool % 2) * CELL, (tool // 2) * CELL


def width_cell(width):
    img = Image.new("RGB", (CELL, CELL), WHITE)
    d = ImageDraw.Draw(img)
    d.line((0, 0, CELL - 1, 0), fill=EDGE)
    d.line((0, 0, 0, CELL - 1), fill=EDGE)
    for i in range(width):
        d.line((5, 18 - i, 18, 5 - i), fill=BLACK)
    d.text((15, 13), str(width), fill=BLACK)
    return img


def palette():
    img = Image.new("RGB", (2 * CELL + 1, 8 * CELL + 1), WHITE)
    d = ImageDraw.Draw(img)
    for i in range(3):
        d.line((i * CELL, 0, i * CELL, 8 * CELL), fill=EDGE)
    for i in range(9):
        d.line((0, i * CELL, 2 * CELL, i * CELL), fill=EDGE)

    def at(tool):
        x, y = cell_origin(tool)
        return lambda *pts: [(x + px, y + py) for px, py in zip(pts[0::2], pts[1::2])]

    for tool in (0, 15):  # selection
        p = at(tool)
        for i in range(5, 19, 3):
            d.point(p(i, 5, i, 18, 5, i, 18, i), fill=BLACK)
    p = at(1)  # pan: four arrows
    d.line(p(12, 4, 12, 20), fill=BLACK)
    d.line(p(4, 12, 20, 12), fill=BLACK)
    for a in ((12, 4, 9, 7, 15, 7), (12, 20, 9, 17, 15, 17), (4, 12, 7, 9, 7, 15), (20, 12, 17, 9, 17, 15)):
        d.polygon(p(*a), fill=BLACK)
    for tool, plus in ((2, True), (3, False)):  # zoom in, zoom out
        p = at(tool)
        d.ellipse(p(4, 4, 15, 15), outline=BLACK)
        d.line(p(14, 14, 20, 20), fill=BLACK, width=2)
        d.line(p(7, 9, 12, 9), fill=BLACK)
        if plus:
            d.line(p(9, 7, 9, 12), fill=BLACK)
    p = at(4)  # pencil
    d.polygon(p(5, 19, 7, 14, 17, 4, 20, 7, 10, 17), outline=BLACK)
    d.line(p(7, 14, 10, 17), fill=BLACK)
    p = at(5)  # eraser
    d.polygon(p(4, 15, 12, 7, 20, 15, 12, 19, 8, 19), outline=BLACK)
    d.polygon(p(4, 15, 8, 11, 12, 15, 8, 19), fill=BLACK)
    p = at(6)  # line
    d.line(p(5, 18, 18, 5), fill=BLACK)
    p = at(7)  # text
    d.line(p(6, 19, 12, 4, 18, 19), fill=BLACK, width=2)
    d.line(p(9, 13, 15, 13), fill=BLACK)
    for tool, fill in ((8, None), (9, BLACK)):
        p = at(tool)
        d.rectangle(p(4, 6, 19, 17), outline=BLACK, fill=fill)
    for tool, fill in ((10, None), (11, BLACK)):
        p = at(tool)
        d.ellipse(p(4, 6, 19, 17), outline=BLACK, fill=fill)
    for tool, fill in ((12, BLACK), (13, GREY)):  # colour pickers
        p = at(tool)
        d.line(p(5, 19, 14, 10), fill=BLACK, width=2)
        d.ellipse(p(13, 4, 20, 11), fill=fill, outline=BLACK)
    p = at(14)  # spray
    d.rectangle(p(4, 10, 11, 20), outline=BLACK)
    d.rectangle(p(6, 7, 9, 10), fill=BLACK)
    for dot in ((14, 6), (17, 9), (15, 11), (19, 13), (16, 15), (19, 5), (14, 16)):
        d.point(p(*dot), fill=BLACK)
    return img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    palette().save(out + "/245_tools.png")
    for width, bitmap in ((1, 197), (2, 198), (3, 199)):
        width_cell(width).save("%s/%d_width%d.png" % (out, bitmap, width))
    spectrum().save(out + "/299_spectrum.png")
    marker().save(out + "/300_marker.png")
    arrow().save(out + "/301_arrow.png")


if __name__ == "__main__":
    main()
