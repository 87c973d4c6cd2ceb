#!/usr/bin/python3
"""Builds the GSM network table GSM_country.txt.

Networks (mobile country and network codes) come from the
mobile-broadband-provider-info database, the international calling codes
from python3-phonenumbers. Output: UTF-16 little-endian with a byte-order
mark, CR LF line ends, a [GSM_Countries] section of "mcc,name,calling code"
lines and a [GSM_Networks] section of "mcc mnc,name" lines.
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ET

import phonenumbers

# The table's reader has room for 255 characters a line.
MAX_LINE = 255


def clean(text):
    # Fields are split at commas and have no escapes; quotes would be cut.
    text = re.sub(r"\s+", " ", (text or "").replace(",", " ").replace('"', "'")).strip()
    return text


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--providers", required=True, help="serviceproviders.xml")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    root = ET.parse(args.providers).getroot()
    countries = []  # (name, iso, [mcc...])
    networks = {}   # (mcc, mnc) -> name, first provider wins
    for country in root.findall("country"):
        iso = (country.get("code") or "").upper()
        name_el = country.find("name")
        name = clean(name_el.text if name_el is not None else iso)
        mccs = []
        for provider in country.findall("provider"):
            pname_el = provider.find("name")
            pname = clean(pname_el.text if pname_el is not None else "")
            for nid in provider.findall("gsm/network-id"):
                mcc, mnc = nid.get("mcc", ""), nid.get("mnc", "")
                if not (mcc.isdigit() and len(mcc) == 3 and mnc.isdigit() and 2 <= len(mnc) <= 3):
                    continue
                if mcc not in mccs:
                    mccs.append(mcc)
                networks.setdefault((mcc, mnc), pname or (name + " " + mnc))
        if mccs:
            countries.append((name, iso, sorted(mccs)))

    lines = ["[GSM_Countries]"]
    for name, iso, mccs in sorted(countries, key=lambda c: c[0].lower()):
        calling = phonenumbers.country_code_for_region(iso) if iso else 0
        for i, mcc in enumerate(mccs):
            # A country with several country codes is listed once per code.
            shown = name if i == 0 else "%s (%s)" % (name, mcc)
            lines.append(('%s,"%s",%s' % (mcc, shown, calling if calling else ""))[:MAX_LINE])
    lines.append("[GSM_Networks]")
    for (mcc, mnc), pname in sorted(networks.items()):
        lines.append(('"%s %s","%s"' % (mcc, mnc, pname))[:MAX_LINE])

    data = "\ufeff" + "".join(l + "\r\n" for l in lines)
    with open(args.out, "wb") as f:
        f.write(data.encode("utf-16-le"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
