#!/usr/bin/python3
"""Writes the dialer's default ring, "\\Windows\\kalumobell.wav": two bursts of
a warbled two-tone ring and a pause, 11025 Hz, 8 bits, mono (one play of the
20 the dialer rings)."""
import math
import sys
import wave

RATE = 11025


def ring(seconds):
    out = bytearray()
    n = int(RATE * seconds)
    for i in range(n):
        t = i / RATE
        # 440 and 480 Hz, switched at 20 Hz as an old bell warbles.
        f = 440 if int(t * 20) % 2 == 0 else 480
        edge = min(1.0, min(i, n - 1 - i) / 80.0)
        out.append(int(round(128 + 90 * edge * math.sin(2 * math.pi * f * t))))
    return out


def silence(seconds):
    return bytearray([128] * int(RATE * seconds))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_bell.py OUT.wav")
    samples = ring(0.4) + silence(0.2) + ring(0.4) + silence(1.0)
    with wave.open(sys.argv[1], "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(bytes(samples))


if __name__ == "__main__":
    main()
