#!/usr/bin/python3
"""Reads a stream of vCards with python3-vobject and writes them again as
vobject writes them, to stdout."""
import sys

import vobject


def main():
    text = open(sys.argv[1], "rb").read().decode("utf-8")
    out = "".join(c.serialize(validate=False) for c in vobject.readComponents(text, allowQP=True))
    sys.stdout.buffer.write(out.encode("utf-8"))


if __name__ == "__main__":
    main()
