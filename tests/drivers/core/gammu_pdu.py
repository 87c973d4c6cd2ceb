#!/usr/bin/python3
"""PDU peer for the codec tests: python-gammu encodes SMS-DELIVER PDUs for us
to decode, and decodes the SMS-SUBMIT PDUs we encode.

Usage: gammu_pdu.py '<json request>'; prints one JSON answer (for an array
of requests, an array of answers: one interpreter start for a whole table).
  {"op": "deliver", "number": "+49..", "text": "..", "coding": "default" |
   "unicode" | "8bit", "data_hex": "..", "class": -1, "long": false,
   "smsc": ""}
      -> {"pdus": ["hex with service-centre part", ...]}
  {"op": "decode", "hex": "..", "smsc": true}
      -> {"number", "text" | "data_hex", "coding", "class", "udh_hex",
          "smsc", "validity", "type", "datetime", "delivery_status"}
"""
import datetime
import json
import sys

import gammu

SMSC = {'Location': 0, 'Number': '', 'Validity': 'NA', 'Format': 'Text', 'Name': '', 'DefaultNumber': ''}


def deliver(req):
    entry = 'ConcatenatedTextLong' if req.get('long') else 'Text'
    info = {'Class': req.get('class', -1), 'Unicode': req.get('coding') == 'unicode',
            'Entries': [{'ID': entry, 'Buffer': req.get('text', 'x')}]}
    out = []
    for m in gammu.EncodeSMS(info):
        m['SMSC'] = dict(SMSC, Number=req.get('smsc', ''))
        m['Number'] = req['number']
        m['Type'] = 'Deliver'
        m['DateTime'] = datetime.datetime(2021, 3, 4, 5, 6, 7)
        if req.get('coding') == '8bit':
            m['Coding'] = '8bit'
            m['Text'] = bytes.fromhex(req['data_hex'])
        out.append(gammu.EncodePDU(m, 'Deliver').hex())
    return {'pdus': out}


def decode(req):
    m = gammu.DecodePDU(bytes.fromhex(req['hex']), req.get('smsc', True))
    ans = {'number': m['Number'], 'coding': m['Coding'], 'class': m['Class'],
           'udh_hex': m['UDH']['Text'].hex(), 'smsc': m['SMSC']['Number'],
           'validity': m['SMSC']['Validity'], 'type': m['Type'],
           'datetime': m['DateTime'].isoformat() if m['DateTime'] else '',
           'delivery_status': m.get('DeliveryStatus', 0)}
    if isinstance(m['Text'], bytes):
        ans['data_hex'] = m['Text'].hex()
    else:
        # python-gammu leaves bytes of its buffer after the text's terminator.
        ans['text'] = m['Text'].split('\x00')[0]
    return ans


def main():
    req = json.loads(sys.argv[1])
    answer = lambda r: deliver(r) if r['op'] == 'deliver' else decode(r)
    ans = [answer(r) for r in req] if isinstance(req, list) else answer(req)
    print(json.dumps(ans, ensure_ascii=False))


if __name__ == '__main__':
    main()
