#!/usr/bin/python3
"""Draws the dialer's built-in skin and icons as PNG files (python3-pil) and
writes the built-in skin's text file, so the pictures and the button
rectangles come from one table:
311 the keypad (240 x 270), 312 its mask (pixel (0, 0) is the key colour,
    every button shows its pressed look), Frostel.skn the buttons' ids and
    rectangles and the information-panel, search-box and contacts places;
282-285, 291 the signal icons (20 x 8; levels 4, 2, 3, 1, none),
313-317 the battery icons (17 x 8; levels none or 0 to 4).
White is the icons' transparent colour."""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

W, H = 240, 270
KEY = (255, 0, 255)
BODY_TOP = (58, 66, 82)
BODY_BOTTOM = (24, 28, 38)
LCD = (196, 212, 186)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

INFO_PANEL = (64, 8, 176, 68)
# Over the digits, which do nothing while the search shows; Back stays free.
SEARCH_BOX = (8, 110, 232, 134)
CONTACTS_TOP = 136

# name, command id, rectangle, face colour, label, small label
KEYS = [
    ("prev", 124, (8, 10, 56, 36), (90, 100, 120), "<", ""),
    ("category", 123, (8, 42, 56, 68), (90, 100, 120), "Grp", ""),
    ("next", 125, (184, 10, 232, 36), (90, 100, 120), ">", ""),
    ("contacts", 126, (184, 42, 232, 68), (90, 100, 120), "Find", ""),
    ("call", 120, (8, 76, 76, 104), (40, 150, 60), "Call", ""),
    ("network", 800, (82, 76, 116, 104), (90, 100, 120), "Net", ""),
    ("back", 122, (124, 76, 158, 104), (90, 100, 120), "<-", ""),
    ("end", 121, (164, 76, 232, 104), (190, 50, 50), "End", ""),
]
DIGITS = [("1", ""), ("2", "ABC"), ("3", "DEF"), ("4", "GHI"), ("5", "JKL"), ("6", "MNO"),
          ("7", "PQRS"), ("8", "TUV"), ("9", "WXYZ"), ("*", ""), ("0", "+"), ("#", "")]
DIGIT_IDS = {"0": 100, "*": 110, "#": 111}
NAMES = {"*": "star", "#": "hash"}
for i, (label, small) in enumerate(DIGITS):
    row, col = divmod(i, 3)
    x0, y0 = 16 + col * 72, 114 + row * 38
    cid = DIGIT_IDS.get(label, 100 + int(label) if label.isdigit() else 0)
    KEYS.append((NAMES.get(label, "key" + label), cid, (x0, y0, x0 + 64, y0 + 34), (214, 218, 226), label, small))

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"


def font(size, bold=True):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    try:
        return ImageFont.truetype(FONT_DIR + name, size)
    except OSError:
        return ImageFont.load_default()


def shade(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c)


def key_face(d, rect, face, label, small, pressed):
    l, t, r, b = rect
    top = shade(face, 0.62 if pressed else 1.12)
    bottom = shade(face, 0.48 if pressed else 0.86)
    for y in range(t, b):
        k = (y - t) / max(1, b - t - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * k) for i in range(3))
        d.line((l + 2, y, r - 3, y), fill=c)
    d.rounded_rectangle((l, t, r - 1, b - 1), radius=6, outline=shade(face, 0.4), width=1)
    ink = WHITE if sum(face) < 450 or pressed else (20, 24, 32)
    big = font(15 if len(label) == 1 else 12)
    cx = (l + r) // 2 + (1 if pressed else 0)
    cy = (t + b) // 2 + (1 if pressed else 0)
    if small:
        d.text((cx - 10, cy), label, font=big, fill=ink, anchor="mm")
        d.text((cx + 12, cy + 1), small, font=font(8, False), fill=ink, anchor="mm")
    else:
        d.text((cx, cy), label, font=big, fill=ink, anchor="mm")


def keypad():
    img = Image.new("RGB", (W, H))
    d = ImageDraw.Draw(img)
    for y in range(H):
        k = y / (H - 1)
        d.line((0, y, W - 1, y), fill=tuple(int(BODY_TOP[i] + (BODY_BOTTOM[i] - BODY_TOP[i]) * k) for i in range(3)))
    l, t, r, b = INFO_PANEL
    d.rounded_rectangle((l - 4, t - 3, r + 3, b + 2), radius=5, fill=(16, 18, 24))
    d.rectangle((l, t, r - 1, b - 1), fill=LCD)
    for name, cid, rect, face, label, small in KEYS:
        key_face(d, rect, face, label, small, False)
    return img


def mask():
    img = Image.new("RGB", (W, H), KEY)
    d = ImageDraw.Draw(img)
    for name, cid, rect, face, label, small in KEYS:
        # The mask shows the pressed look only inside the rounded key; its
        # corners stay the key colour, so a tap there hits nothing.
        face_img = Image.new("RGB", (W, H), KEY)
        fd = ImageDraw.Draw(face_img)
        key_face(fd, rect, face, label, small, True)
        shape = Image.new("L", (W, H), 0)
        ImageDraw.Draw(shape).rounded_rectangle((rect[0], rect[1], rect[2] - 1, rect[3] - 1), radius=6, fill=255)
        img.paste(face_img, (0, 0), shape)
    # Pixel (0, 0) names the key colour.
    img.putpixel((0, 0), KEY)
    return img


def skin_text():
    lines = ["; The built-in skin: ids and places of the keypad's buttons.", "skin_start:",
             "copyright: Kalumo built-in skin", "version: 1.0", "designer: Kalumo",
             "infopanelpos: %d, %d, %d, %d" % INFO_PANEL, "searchboxpos: %d, %d, %d, %d" % SEARCH_BOX,
             "contactspos: %d" % CONTACTS_TOP]
    for name, cid, rect, face, label, small in KEYS:
        lines.append("button: %s, %d, %d, %d, %d, %d" % ((name, cid) + rect))
    lines.append("skin_end:")
    return "\r\n".join(lines) + "\r\n"


def signal(level):
    img = Image.new("RGB", (20, 8), WHITE)
    d = ImageDraw.Draw(img)
    # An antenna, then four bars of rising height; a level fills that many.
    d.line((1, 0, 1, 7), fill=BLACK)
    d.line((0, 0, 2, 0), fill=BLACK)
    for i in range(4):
        x = 5 + i * 4
        h = 2 + i * 2
        box = (x, 8 - h, x + 2, 7)
        if level is not None and i < level:
            d.rectangle(box, fill=BLACK)
        else:
            d.rectangle(box, outline=(128, 128, 128))
    if level is None:
        d.line((4, 0, 19, 7), fill=(200, 0, 0))
    return img


def battery(level):
    img = Image.new("RGB", (17, 8), WHITE)
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, 14, 7), outline=BLACK)
    d.rectangle((15, 2, 16, 5), fill=BLACK)
    for i in range(level or 0):
        d.rectangle((2 + i * 3, 2, 3 + i * 3, 5), fill=BLACK)
    if level is None:
        d.line((2, 6, 12, 1), fill=(200, 0, 0))
    return img


def main(out):
    keypad().save(os.path.join(out, "311_keypad.png"))
    mask().save(os.path.join(out, "312_mask.png"))
    for rid, level in ((291, None), (285, 1), (283, 2), (284, 3), (282, 4)):
        signal(level).save(os.path.join(out, "%d_signal.png" % rid))
    for rid, level in ((313, None), (314, 1), (315, 2), (316, 3), (317, 4)):
        battery(level).save(os.path.join(out, "%d_battery.png" % rid))
    with open(os.path.join(out, "Frostel.skn"), "w", newline="") as f:
        f.write(skin_text())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
