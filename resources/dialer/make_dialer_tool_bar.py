#!/usr/bin/python3
"""Draws the dialer page's tool bar (python3-pil): bitmap 276, the buttons
that switch to the phonebook, messages, logos and ring tones (16 x 16 each)."""
import sys

from PIL import Image, ImageDraw

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
KEY = (255, 255, 254)  # transparent (kIconKeyColor)


def tool_bar():
    img = Image.new("RGB", (64, 16), KEY)
    d = ImageDraw.Draw(img)
    # phonebook: a bound book with lines
    d.rectangle((2, 1, 13, 14), fill=(0, 96, 160), outline=BLACK)
    d.rectangle((5, 3, 12, 12), fill=WHITE)
    for y in (5, 7, 9):
        d.line((6, y, 11, y), fill=BLACK)
    # messages: an envelope
    d.rectangle((17, 4, 30, 12), fill=(255, 255, 224), outline=BLACK)
    d.line((17, 4, 23, 9, 30, 4), fill=BLACK)
    # logos: a framed picture with a hill and a sun
    d.rectangle((33, 2, 46, 13), fill=WHITE, outline=BLACK)
    d.polygon([(34, 12), (38, 6), (41, 10), (43, 8), (45, 12)], fill=(0, 128, 0))
    d.ellipse((41, 3, 44, 6), fill=(224, 160, 0))
    # ring tones: a note
    d.ellipse((50, 10, 55, 14), fill=BLACK)
    d.line((55, 2, 55, 12), fill=BLACK, width=1)
    d.line((55, 2, 60, 5), fill=BLACK, width=2)
    return img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    tool_bar().save(out + "/276_tool_bar.png")


if __name__ == "__main__":
    main()
