#!/usr/bin/python3
"""Builds the GSM network table GSM_country.txt.

Networks come from libgammu's network table (listed through python3-gammu,
named the way libgammu's own look-up names them, the first entry of a code
that appears twice); codes that table lacks are added from the
mobile-broadband-provider-info database. Each mobile country code gets its
country from libgammu's country table, corrected where the provider
database places the code in another single country, and its international
calling code from python3-phonenumbers.

Output: UTF-16 little-endian with a byte-order mark, CR LF line ends, a
[GSM_Countries] section of "mcc,name,calling code" lines and a
[GSM_Networks] section of "mcc mnc,name" lines. The same inputs always give
the same bytes.
"""
import argparse
import collections
import ctypes
import json
import re
import sys
import xml.etree.ElementTree as ET

import gammu
import phonenumbers
from phonenumbers import geocoder

# The table's reader has room for 255 characters a line.
MAX_LINE = 255

# Codes that are no country: the test network and libgammu's placeholder.
NOT_COUNTRIES = {"001", "999"}
# Codes without a calling code of their own: Abkhazia dials through
# Russia's +7, the international operators have none.
NO_CALLING_CODE = {"289", "901"}

# Country codes shared by several territories, or named in a way no region
# list spells: the region whose calling code the code's phones use.
REGION_OF_MCC = {
    "221": "XK",  # Kosovo
    "340": "GP",  # French Antilles: Guadeloupe, Martinique, French Guiana
    "362": "CW",  # former Netherlands Antilles: Curacao, Bonaire, St Maarten
    "455": "MO",  # Macau
    "514": "TL",  # East Timor
    "612": "CI",  # Ivory Coast
    "630": "CD",  # Democratic Republic of the Congo
    "647": "RE",  # French Indian Ocean Territories: Reunion, Mayotte
}


def gammu_network_names():
    """libgammu's GSM_GetNetworkName for every code python3-gammu lists."""
    lib = ctypes.CDLL("libGammu.so.8")
    lookup = lib.GSM_GetNetworkName
    lookup.restype = ctypes.c_void_p
    lookup.argtypes = [ctypes.c_char_p]
    names = {}
    for code in sorted(gammu.GSMNetworks):
        p = lookup(code.encode("ascii"))
        raw = b""
        while p:  # UCS-2 big-endian up to a zero unit
            unit = ctypes.string_at(p + len(raw), 2)
            if unit == b"\0\0":
                break
            raw += unit
        names[code] = raw.decode("utf-16-be")
    return names


def clean(text):
    # Fields are split at commas and have no escapes; quotes would be cut.
    return re.sub(r"\s+", " ", (text or "").replace(",", " ").replace('"', "'")).strip()


def region_names(iso_codes_json):
    """Lower-case English country name -> region code."""
    names = {}
    for region in sorted(phonenumbers.SUPPORTED_REGIONS):
        names.setdefault(geocoder._region_display_name(region, "en").lower(), region)
    with open(iso_codes_json, encoding="utf-8") as f:
        for entry in json.load(f)["3166-1"]:
            for key in ("name", "common_name", "official_name"):
                if key in entry:
                    names.setdefault(entry[key].lower(), entry["alpha_2"])
    return names


def read_providers(path):
    """(mcc -> {region}, (mcc, mnc) -> {provider name})."""
    root = ET.parse(path).getroot()
    regions_of = collections.defaultdict(set)
    providers_of = collections.defaultdict(set)
    for country in root.findall("country"):
        region = (country.get("code") or "").upper()
        for provider in country.findall("provider"):
            name_el = provider.find("name")
            pname = clean(name_el.text if name_el is not None else "")
            for nid in provider.findall("gsm/network-id"):
                mcc, mnc = nid.get("mcc", ""), nid.get("mnc", "")
                if not (re.fullmatch(r"\d{3}", mcc) and re.fullmatch(r"\d{2,3}", mnc)):
                    continue
                regions_of[mcc].add(region)
                if pname:
                    providers_of[(mcc, mnc)].add(pname)
    return regions_of, providers_of


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--providers", required=True, help="serviceproviders.xml")
    ap.add_argument("--iso-codes", required=True, help="iso_3166-1.json, for country names")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    names = region_names(args.iso_codes)
    regions_of, providers_of = read_providers(args.providers)

    networks = {}  # (mcc, mnc) -> operator
    for code, name in gammu_network_names().items():
        m = re.fullmatch(r"(\d{3}) (\d{2,3})", code)
        if m and m.group(1) not in NOT_COUNTRIES and clean(name):
            networks[(m.group(1), m.group(2))] = clean(name)
    for key, pnames in providers_of.items():
        # Only where libgammu has no operator: the provider database lists
        # resellers beside the operators, in no telling order.
        if key not in networks and key[0] not in NOT_COUNTRIES:
            networks[key] = " / ".join(sorted(pnames))

    countries = []  # (name, mcc, calling code, region)
    mccs = set(gammu.GSMCountries) | {mcc for mcc, _ in networks}
    for mcc in sorted(mccs - NOT_COUNTRIES):
        raw = gammu.GSMCountries.get(mcc, "")
        name = clean(raw)
        region = REGION_OF_MCC.get(mcc) or names.get(raw.lower())
        listed = regions_of.get(mcc, set())
        if len(listed) == 1 and region not in listed:
            # libgammu keeps one of the territories sharing a code; the
            # provider database names the one the code belongs to.
            region = next(iter(listed))
            name = clean(geocoder._region_display_name(region, "en")) or name
        if not name:
            print("make_gsm_country: no country for MCC %s" % mcc, file=sys.stderr)
            return 1
        calling = phonenumbers.country_code_for_region(region) if region else 0
        if not calling and mcc not in NO_CALLING_CODE:
            print("make_gsm_country: no calling code for MCC %s (%s)" % (mcc, name), file=sys.stderr)
            return 1
        countries.append([name, mcc, str(calling) if calling else "", region])

    # A country with several codes is listed once per code; the later ones
    # carry the code, so that every combo entry can be told apart.
    seen = collections.Counter()
    for c in countries:
        seen[c[0]] += 1
        if seen[c[0]] > 1:
            c[0] = "%s (%s)" % (c[0], c[1])

    # The reader picks the first country whose calling code the device's
    # begins with: the main country of a shared calling code comes first.
    def order(c):
        main = c[2] and phonenumbers.region_code_for_country_code(int(c[2])) == c[3]
        return (0 if main else 1, c[0].lower(), c[1])

    lines = ["[GSM_Countries]"]
    for name, mcc, calling, _ in sorted(countries, key=order):
        lines.append(('%s,"%s",%s' % (mcc, name, calling))[:MAX_LINE])
    lines.append("[GSM_Networks]")
    for (mcc, mnc), operator in sorted(networks.items()):
        lines.append(('"%s %s","%s"' % (mcc, mnc, operator))[:MAX_LINE])

    data = "\ufeff" + "".join(l + "\r\n" for l in lines)
    with open(args.out, "wb") as f:
        f.write(data.encode("utf-16-le"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
