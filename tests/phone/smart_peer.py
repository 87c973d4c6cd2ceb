#!/usr/bin/python3
"""python-gammu as the other side of our smart messages.

Usage: smart_peer.py REQUEST.json; prints one JSON answer.
  {"op": "decode", "pdus": ["submit PDU hex with service-centre part", ...]}
      -> {"id", "bitmap": {"type", "width", "height", "rows", "network", "text"} or
          "ringtone": {"name", "notes": [{"note", "scale", "duration", "spec", "tempo", "style"}]}}
  {"op": "encode", "id": "NokiaOperatorLogo" | "NokiaCallerLogo" | "NokiaPictureImageLong",
   "type": "OperatorLogo" | ..., "rows": ["#..", ...], "network": "262 01", "text": ""}
      -> [{"udh": hex, "text": hex}, ...]
  {"op": "encode_ringtone", "name", "notes": [{"note", "scale", "duration", "spec", "tempo"}]}
      -> [{"udh": hex, "text": hex}, ...]
"""
import json
import sys

import gammu


def rows_of(xpm):
    head = xpm[0].decode().split()
    w, h, n = int(head[0]), int(head[1]), int(head[2])
    black = set()
    for line in xpm[1:1 + n]:
        line = line.decode()
        if line[1:].split()[-1].upper() in ('#000000', 'BLACK'):
            black.add(line[0])
    return [''.join('#' if c in black else '.' for c in r.decode()[:w]) for r in xpm[1 + n:1 + n + h]]


def decode(req):
    parts = [gammu.DecodePDU(bytes.fromhex(p), True) for p in req['pdus']]
    for p in parts:
        # gammu's header table knows ring tones only with source port 0;
        # phones take either.
        if p['UDH']['Text'][:5] == b'\x06\x05\x04\x15\x81':
            p['UDH']['Type'] = 'NokiaRingtone'
    info = gammu.DecodeSMS(parts)
    if not info or not info['Entries']:
        return {"id": None, "parts": [{"udh": p["UDH"]["Text"].hex(), "type": p["UDH"]["Type"], "coding": p['Coding'], "text": p['Text'].hex()} for p in parts]}
    entry = info['Entries'][0]
    out = {"id": entry['ID']}
    if entry.get('Bitmap'):
        b = entry['Bitmap'][0]
        rows = rows_of(b['XPM'])
        out['bitmap'] = {"type": b['Type'], "width": len(rows[0]) if rows else 0, "height": len(rows), "rows": rows,
                         "network": b.get('NetworkCode', ''), "text": b.get('Text', '')}
    if entry.get('Ringtone'):
        r = entry['Ringtone']
        out['ringtone'] = {"name": r['Name'], "notes": [
            {"note": n['Note'], "scale": n['Scale'], "duration": n['Duration'], "spec": n['DurationSpec'],
             "tempo": n['Tempo'], "style": n['Style']} for n in r['Notes']]}
    return out


def answer(messages):
    return [{"udh": m['UDH']['Text'].hex(), "text": m['Text'].hex()} for m in messages]


def encode(req):
    h, w = len(req['rows']), len(req['rows'][0])
    xpm = [s.encode() for s in ['%d %d 2 1' % (w, h), '. c #FFFFFF', '# c #000000'] + req['rows']]
    bitmap = {'Type': req['type'], 'Width': w, 'Height': h, 'XPM': xpm, 'Text': req.get('text', '')}
    if req.get('network'):
        bitmap['NetworkCode'] = req['network']
    return answer(gammu.EncodeSMS({'Class': 1, 'Entries': [{'ID': req['id'], 'Bitmap': [bitmap]}]}))


def encode_ringtone(req):
    notes = [{'Type': 'Note', 'Style': 'Continuous', 'Value': 0, 'Tempo': n['tempo'], 'Scale': n['scale'],
              'Note': n['note'], 'Duration': n['duration'], 'DurationSpec': n['spec']} for n in req['notes']]
    ring = {'Name': req['name'], 'Notes': notes}
    return answer(gammu.EncodeSMS({'Class': 1, 'Entries': [{'ID': 'NokiaRingtone', 'Ringtone': ring}]}))


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        req = json.load(f)
    ops = {"decode": decode, "encode": encode, "encode_ringtone": encode_ringtone}
    print(json.dumps(ops[req['op']](req), ensure_ascii=False))


if __name__ == '__main__':
    main()
