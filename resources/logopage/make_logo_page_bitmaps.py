#!/usr/bin/python3
"""Draws the logo page's pictures as PNG files (python3-pil):
185 the picture lists' row image (12 x 32, white is the mask; its height
    makes the rows 32 pixels high),
211 the page's tool bar (new, edit, delete, upload, send; 16 x 16 each)."""
import sys

from PIL import Image, ImageDraw

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
KEY = (254, 255, 255)  # the tool bar's key colour (kIconKeyColor)


def picture(d, x, y):
    """A small framed picture with a hill, 10 x 8 at (x, y)."""
    d.rectangle((x, y, x + 10, y + 8), fill=WHITE, outline=BLACK)
    d.polygon([(x + 1, y + 7), (x + 4, y + 3), (x + 7, y + 6), (x + 9, y + 4), (x + 9, y + 7)], fill=(0, 128, 0))
    d.point((x + 7, y + 2), fill=(192, 128, 0))


def row_image():
    return Image.new("RGB", (12, 32), WHITE)


def tool_bar():
    img = Image.new("RGB", (80, 16), KEY)
    d = ImageDraw.Draw(img)
    # new: a sheet with a picture
    d.rectangle((1, 1, 13, 14), fill=WHITE, outline=BLACK)
    picture(d, 2, 4)
    # edit: a pencil over a picture
    picture(d, 16, 6)
    d.line((22, 14, 30, 2), fill=(192, 128, 0), width=2)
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
    row_image().save(out + "/185_row_image.png")
    tool_bar().save(out + "/211_tool_bar.png")


if __name__ == "__main__":
    main()
