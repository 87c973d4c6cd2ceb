#!/usr/bin/python3
"""Draws the ring-tone pages' pictures as PNG files (python3-pil):
186 file-type images (rt, mid, imy, emy; 12 x 12 each, white is the mask),
159 header arrows (ascending, descending; 14 x 14 each),
187 play and stop faces (25 x 24 each, drawn over white by AND),
201 the duration strip (1, 2, 4, 8, 16, 32; cells of 23 pixels),
202 the toggles (dotted, rest, overwrite; cells of 23 pixels),
213 the page's tool bar (new, edit, delete, upload, send; 16 x 16 each)."""
import sys

from PIL import Image, ImageDraw

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (128, 128, 128)
KEY = (254, 255, 255)  # the tool bar's key colour (kIconKeyColor)
TYPE_COLOURS = [(0, 0, 192), (0, 128, 0), (192, 96, 0), (160, 0, 160)]
CELL = 23


def note(d, x, y, filled=True, stem=True, flags=0):
    """A note head at (x, y) (its left, top), stem up on the right."""
    d.ellipse((x, y, x + 5, y + 4), fill=BLACK if filled else None, outline=BLACK)
    if stem:
        d.line((x + 5, y + 2, x + 5, y - 9), fill=BLACK)
        for f in range(flags):
            d.line((x + 5, y - 9 + 3 * f, x + 9, y - 5 + 3 * f), fill=BLACK)


def file_types():
    img = Image.new("RGB", (48, 12), WHITE)
    d = ImageDraw.Draw(img)
    for i, c in enumerate(TYPE_COLOURS):
        x = i * 12
        d.rectangle((x + 1, 0, x + 10, 11), outline=c)
        d.ellipse((x + 3, 7, x + 6, 10), fill=c)
        d.line((x + 6, 8, x + 6, 2), fill=c)
        d.line((x + 6, 2, x + 9, 4), fill=c)
        # a mark per type: rt none, mid a bar, imy a dot, emy two dots
        if i == 1:
            d.line((x + 2, 1, x + 4, 1), fill=c)
        if i >= 2:
            d.point((x + 3, 2), fill=c)
        if i == 3:
            d.point((x + 3, 4), fill=c)
    return img


def arrows():
    img = Image.new("RGB", (28, 14), WHITE)
    d = ImageDraw.Draw(img)
    d.polygon([(3, 10), (10, 10), (6, 3)], fill=BLACK)
    d.polygon([(17, 3), (24, 3), (20, 10)], fill=BLACK)
    return img


def faces():
    img = Image.new("RGB", (50, 24), WHITE)
    d = ImageDraw.Draw(img)
    for x0 in (0, 25):
        d.ellipse((x0 + 1, 0, x0 + 23, 22), outline=GREY)
    d.polygon([(8, 5), (8, 17), (18, 11)], fill=BLACK)
    d.rectangle((25 + 7, 6, 25 + 17, 16), fill=BLACK)
    return img


def durations():
    img = Image.new("RGB", (6 * CELL, 18), WHITE)
    d = ImageDraw.Draw(img)
    for i in range(6):
        x = i * CELL
        d.rectangle((x, 0, x + CELL - 1, 17), outline=GREY)
        if i == 0:
            note(d, x + 8, 9, filled=False, stem=False)
        elif i == 1:
            note(d, x + 7, 11, filled=False)
        else:
            note(d, x + 7, 11, flags=i - 2)
    return img


def toggles():
    img = Image.new("RGB", (3 * CELL, 18), WHITE)
    d = ImageDraw.Draw(img)
    for i in range(3):
        d.rectangle((i * CELL, 0, i * CELL + CELL - 1, 17), outline=GREY)
    # dotted: a note and its dot
    note(d, 6, 11)
    d.ellipse((14, 12, 16, 14), fill=BLACK)
    # rest: a quarter rest's zigzag
    x = CELL
    d.line([(x + 10, 3), (x + 14, 7), (x + 10, 10), (x + 14, 13), (x + 11, 14), (x + 12, 16)], fill=BLACK, width=2)
    # overwrite: a caret over a struck-out box
    x = 2 * CELL
    d.rectangle((x + 5, 5, x + 17, 13), outline=BLACK)
    d.line((x + 5, 13, x + 17, 5), fill=BLACK)
    d.line((x + 11, 2, x + 11, 16), fill=(192, 0, 0))
    return img


def tool_bar():
    img = Image.new("RGB", (80, 16), KEY)
    d = ImageDraw.Draw(img)
    # new: a sheet with a note
    d.rectangle((2, 1, 12, 14), fill=WHITE, outline=BLACK)
    note(d, 4, 9)
    # edit: a pencil over a note
    note(d, 18, 9)
    d.line((22, 14, 30, 3), fill=(192, 128, 0), width=2)
    # delete: a cross
    d.line((35, 3, 44, 12), fill=(192, 0, 0), width=2)
    d.line((44, 3, 35, 12), fill=(192, 0, 0), width=2)
    # upload: an arrow up to a phone
    d.rectangle((53, 1, 59, 14), outline=BLACK)
    d.line((50, 12, 50, 4), fill=(0, 0, 192))
    d.polygon([(48, 6), (52, 6), (50, 3)], fill=(0, 0, 192))
    # send: an envelope
    d.rectangle((65, 4, 78, 12), fill=WHITE, outline=BLACK)
    d.line((65, 4, 71, 9, 78, 4), fill=BLACK)
    return img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    file_types().save(out + "/186_file_types.png")
    arrows().save(out + "/159_header_arrows.png")
    faces().save(out + "/187_play_stop.png")
    durations().save(out + "/201_durations.png")
    toggles().save(out + "/202_toggles.png")
    tool_bar().save(out + "/213_tool_bar.png")


if __name__ == "__main__":
    main()
