#!/usr/bin/env python3
"""Writes an ICO file whose images are the given PNG files.

Usage: make_ico.py OUT.ico IMAGE.png...

Each PNG is stored whole (the PNG-in-ICO form); its size comes from its
IHDR chunk. Sizes of 256 are written as 0, as the format requires.
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    return struct.unpack(">II", data[16:24])


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    images = []
    for path in argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        w, h = png_size(data)
        if not (1 <= w <= 256 and 1 <= h <= 256):
            sys.exit(f"{path}: {w}x{h} does not fit an ICO entry")
        images.append((w, h, data))

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for w, h, data in images:
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32,
                               len(data), offset)
        offset += len(data)
    with open(argv[1], "wb") as f:
        f.write(header + entries + b"".join(d for _, _, d in images))


if __name__ == "__main__":
    main(sys.argv)
