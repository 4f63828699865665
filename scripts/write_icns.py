#!/usr/bin/env python3
"""Writes an ICNS file from PNG images: each entry is a 4-byte type, a 4-byte big-endian
length (header included) and the PNG bytes, behind the 'icns' header with the total length.

Usage: write_icns.py OUT.icns TYPE=FILE.png [TYPE=FILE.png ...]   (types such as ic07, ic08, ic09)
"""
import struct
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    entries = []
    for arg in sys.argv[2:]:
        kind, _, path = arg.partition("=")
        if len(kind) != 4 or not path:
            sys.exit(f"bad entry {arg!r}: expected TYPE=FILE with a four-letter type")
        with open(path, "rb") as f:
            data = f.read()
        if not data.startswith(b"\x89PNG\r\n\x1a\n"):
            sys.exit(f"{path}: not a PNG file")
        entries.append(kind.encode("ascii") + struct.pack(">I", 8 + len(data)) + data)
    body = b"".join(entries)
    with open(sys.argv[1], "wb") as f:
        f.write(b"icns" + struct.pack(">I", 8 + len(body)) + body)


if __name__ == "__main__":
    main()
