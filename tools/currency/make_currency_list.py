#!/usr/bin/env python3
"""Writes resources/CurrencyList.txt from Debian's iso-codes data (ISO 4217).

One line per currency, sorted by code: the three-letter code, a tab, the
currency's English name. Run by hand after iso-codes changes:

    python3 tools/currency/make_currency_list.py [iso_4217.json] [output]
"""
import json
import pathlib
import sys

SOURCE = "/usr/share/iso-codes/json/iso_4217.json"
OUTPUT = pathlib.Path(__file__).resolve().parents[2] / "resources" / "CurrencyList.txt"


def main() -> int:
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    output = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else OUTPUT
    with open(source, encoding="utf-8") as f:
        entries = json.load(f)["4217"]
    lines = []
    for entry in sorted(entries, key=lambda e: e["alpha_3"]):
        code, name = entry["alpha_3"], " ".join(entry["name"].split())
        if len(code) != 3 or not code.isalpha() or not code.isupper():
            continue
        lines.append(f"{code}\t{name}\n")
    output.write_text("".join(lines), encoding="utf-8")
    print(f"{len(lines)} currencies written to {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
