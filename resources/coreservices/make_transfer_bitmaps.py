#!/usr/bin/python3
"""Draws the core services' pictures as PNG files: the progress dialog's
transfer pictures, the handheld (219), the phone (220) and the moving marker
leftward (168) and rightward (169), and the program icon of the About box
(128). The background is the key colour RGB(255, 255, 254), which the
dialogs draw transparently."""
import struct
import sys
import zlib

KEY = (255, 255, 254)
DARK = (40, 40, 40)
GREY = (150, 150, 150)
SCREEN = (120, 170, 220)
BLUE = (0, 0, 200)


def png(path, pixels):
    h = len(pixels)
    w = len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def canvas(w, h):
    return [[KEY] * w for _ in range(h)]


def rect(p, x0, y0, x1, y1, colour, fill=False):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if fill or y in (y0, y1) or x in (x0, x1):
                p[y][x] = colour


def handheld():
    p = canvas(24, 32)
    rect(p, 0, 0, 23, 31, DARK)
    rect(p, 3, 3, 20, 22, SCREEN, True)
    rect(p, 3, 3, 20, 22, DARK)
    for x in (5, 10, 15):
        rect(p, x, 25, x + 3, 28, GREY, True)
    return p


def phone():
    p = canvas(16, 32)
    rect(p, 0, 0, 15, 31, DARK)
    rect(p, 3, 3, 12, 11, SCREEN, True)
    for row in range(4):
        for col in range(3):
            x, y = 3 + col * 4, 15 + row * 4
            rect(p, x, y, x + 1, y + 1, GREY, True)
    return p


def arrow(rightward):
    p = canvas(12, 12)
    for y in range(12):
        reach = 6 - abs(y - 5.5) + 0.5
        for x in range(12):
            d = x if rightward else 11 - x
            if d >= 6:
                if (d - 6) < reach:
                    p[y][x] = BLUE
            elif 3 <= y <= 8:
                p[y][x] = BLUE
    return p


def program_icon():
    # A phone beside a handheld, joined by the link.
    p = canvas(32, 32)
    rect(p, 1, 4, 16, 27, DARK, True)
    rect(p, 3, 6, 14, 19, SCREEN, True)
    for x in (3, 7, 11):
        rect(p, x, 22, x + 2, 24, GREY, True)
    rect(p, 22, 8, 30, 27, DARK, True)
    rect(p, 24, 10, 28, 14, SCREEN, True)
    for row in range(3):
        for col in range(2):
            x, y = 24 + col * 3, 17 + row * 3
            rect(p, x, y, x + 1, y + 1, GREY, True)
    rect(p, 17, 15, 21, 16, BLUE, True)
    return p


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    png(out + "/219_handheld.png", handheld())
    png(out + "/220_phone.png", phone())
    png(out + "/168_marker_left.png", arrow(False))
    png(out + "/169_marker_right.png", arrow(True))
    png(out + "/128_program.png", program_icon())


if __name__ == "__main__":
    main()
