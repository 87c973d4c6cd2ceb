#!/usr/bin/python3
"""Pillow loading the same photos: prints "path milliseconds" (best of runs)."""
import sys
import time

from PIL import Image

runs = int(sys.argv[1])
for path in sys.argv[2:]:
    best = None
    for _ in range(runs):
        t = time.perf_counter()
        with Image.open(path) as img:
            img.convert('RGB').load()
        ms = (time.perf_counter() - t) * 1000
        best = ms if best is None else min(best, ms)
    print(path, best)
