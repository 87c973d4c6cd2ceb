#!/usr/bin/python3
"""Pillow as the other side of our picture files.

dump FILE            prints {"w", "h", "mode", "rgb": [r, g, b, ...]} of the file
write FILE MODE      writes the test pattern in mode "1", "P" or "RGB" (format by extension)
"""
import json
import sys

from PIL import Image


def pattern(mode, w=13, h=7):
    img = Image.new("RGB", (w, h))
    for y in range(h):
        for x in range(w):
            if mode == "1":
                c = (255, 255, 255) if (x * 3 + y) % 5 < 2 else (0, 0, 0)
            elif mode == "P":
                c = [(255, 0, 0), (0, 128, 0), (0, 0, 255), (250, 250, 0), (10, 20, 30)][(x + 2 * y) % 5]
            else:
                c = (x * 19 % 256, y * 37 % 256, (x * y * 11) % 256)
            img.putpixel((x, y), c)
    if mode == "1":
        return img.convert("1", dither=Image.Dither.NONE)
    if mode == "P":
        return img.quantize(colors=5, dither=Image.Dither.NONE)
    return img


def main():
    if sys.argv[1] == "dump":
        img = Image.open(sys.argv[2])
        mode = img.mode
        rgb = img.convert("RGB")
        print(json.dumps({"w": img.width, "h": img.height, "mode": mode, "rgb": list(rgb.tobytes())}))
    elif sys.argv[1] == "write":
        img = pattern(sys.argv[3])
        kw = {"quality": 95} if sys.argv[2].endswith(".jpg") else {}
        img.save(sys.argv[2], **kw)


main()
