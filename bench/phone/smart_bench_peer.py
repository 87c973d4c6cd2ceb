#!/usr/bin/python3
"""python-gammu encoding the same smart messages: prints one line per kind,
"kind messages-per-second"."""
import sys
import time

import gammu

N = int(sys.argv[1]) if len(sys.argv) > 1 else 10000


def xpm(w, h):
    rows = [''.join('#' if (x + 2 * y) % 5 == 0 else '.' for x in range(w)) for y in range(h)]
    return [s.encode() for s in ['%d %d 2 1' % (w, h), '. c #FFFFFF', '# c #000000'] + rows]


def bitmap(idn, kind, w, h, **extra):
    b = dict({'Type': kind, 'Width': w, 'Height': h, 'XPM': xpm(w, h), 'Text': ''}, **extra)
    return {'Class': 1, 'Entries': [{'ID': idn, 'Bitmap': [b]}]}


notes = [{'Type': 'Note', 'Style': 'Continuous', 'Value': 0, 'Tempo': 125, 'Scale': 440 << (i % 4),
          'Note': 'CDEFGAH'[i % 7], 'Duration': '1_4', 'DurationSpec': 'NoSpecialDuration'} for i in range(24)]
cases = [
    ('operator-logo', bitmap('NokiaOperatorLogo', 'OperatorLogo', 72, 14, NetworkCode='262 01')),
    ('caller-logo', bitmap('NokiaCallerLogo', 'CallerGroupLogo', 72, 14)),
    ('picture', bitmap('NokiaPictureImageLong', 'PictureImage', 72, 28)),
    ('ringtone', {'Class': 1, 'Entries': [{'ID': 'NokiaRingtone', 'Ringtone': {'Name': 'Bench', 'Notes': notes}}]}),
]
for name, info in cases:
    t = time.perf_counter()
    for _ in range(N):
        gammu.EncodeSMS(info)
    print(name, N / (time.perf_counter() - t))
