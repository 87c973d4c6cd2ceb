#!/usr/bin/python3
"""Times python3-vobject reading every card of a file; prints
{"seconds": s, "cards": n} as JSON."""
import json
import sys
import time

import vobject

text = open(sys.argv[1], "rb").read().decode("utf-8")
start = time.perf_counter()
cards = 0
for component in vobject.readComponents(text, allowQP=True):
    for line in component.getChildren():
        line.value  # every line decoded, as the library decodes every line
    cards += 1
seconds = time.perf_counter() - start
json.dump({"seconds": seconds, "cards": cards}, sys.stdout)
