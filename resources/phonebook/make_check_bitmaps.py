#!/usr/bin/python3
"""Draws the check-list images as a PNG file (python3-pil):
205 the check marks of the contact and recipient lists (unchecked, checked;
16 x 16 each, white is the mask)."""
import sys

from PIL import Image, ImageDraw

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
FRAME = (64, 64, 64)
FACE = (250, 250, 250)


def check_marks():
    img = Image.new("RGB", (32, 16), WHITE)
    d = ImageDraw.Draw(img)
    for i in range(2):
        x = i * 16
        d.rectangle((x + 2, 2, x + 13, 13), fill=FACE, outline=FRAME)
        if i == 1:
            d.line((x + 4, 7, x + 6, 10), fill=BLACK, width=2)
            d.line((x + 6, 10, x + 11, 4), fill=BLACK, width=2)
    return img


def main(folder):
    check_marks().save(f"{folder}/205_check_marks.png")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
