#!/usr/bin/python3
"""Message peer for the store tests: python-gammu decodes the PDUs we sent
and encodes long messages for the phone to hold.

Usage: sms_peer.py REQUEST.json; prints one JSON answer.
  {"op": "decode", "pdus": ["hex with service-centre part", ...]}
      -> [{"number", "text", "coding", "class", "ref", "part", "parts",
           "validity", "report", "vp_octet"}, ...]
  {"op": "deliver", "number": "..", "text": "..", "unicode": false}
      -> {"pdus": ["hex with service-centre part", ...]}
"""
import datetime
import json
import sys

import gammu

SMSC = {'Location': 0, 'Number': '', 'Validity': 'NA', 'Format': 'Text', 'Name': '', 'DefaultNumber': ''}


def decode(req):
    out = []
    for hex_pdu in req['pdus']:
        raw = bytes.fromhex(hex_pdu)
        m = gammu.DecodePDU(raw, True)
        first = raw[raw[0] + 1]
        # A submit's relative validity octet: after MR, the address, PID, DCS.
        vp = None
        if first & 0x03 == 0x01 and (first >> 3) & 3 == 2:
            at = raw[0] + 3
            at += 2 + (raw[at] + 1) // 2 + 2
            vp = raw[at]
        text = m['Text']
        out.append({'number': m['Number'], 'coding': m['Coding'], 'class': m['Class'],
                    'text': text.split('\x00')[0] if isinstance(text, str) else text.hex(),
                    'ref': m['UDH']['ID8bit'], 'part': m['UDH']['PartNumber'], 'parts': m['UDH']['AllParts'],
                    'validity': m['SMSC']['Validity'], 'report': bool(first & 0x20),
                    'vp_octet': vp})
    return out


def deliver(req):
    info = {'Class': -1, 'Unicode': req.get('unicode', False),
            'Entries': [{'ID': 'ConcatenatedTextLong', 'Buffer': req['text']}]}
    pdus = []
    for m in gammu.EncodeSMS(info):
        m['SMSC'] = dict(SMSC)
        m['Number'] = req['number']
        m['Type'] = 'Deliver'
        m['DateTime'] = datetime.datetime(2021, 3, 4, 5, 6, 7)
        pdus.append(gammu.EncodePDU(m, 'Deliver').hex())
    return {'pdus': pdus}


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        req = json.load(f)
    ans = decode(req) if req['op'] == 'decode' else deliver(req)
    print(json.dumps(ans, ensure_ascii=False))


if __name__ == '__main__':
    main()
