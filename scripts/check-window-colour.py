#!/usr/bin/env python3
"""Checks that a screenshot of the Player's window shows the first scene's clear colour.

Usage: check-window-colour.py <screenshot.png> <content description> [tolerance]
The colour is the solid background of the description's camera line; every pixel of the
screenshot must be within the tolerance (default 2) of it in each channel.
"""
import re
import struct
import sys
import zlib


def read_png_rgb(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("only 8-bit RGB or RGBA, not interlaced")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upleft = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def clear_colour(description):
    for line in open(description):
        m = re.match(r'\s*camera\s+"[^"]*".*\bclear=solid\b.*\bbackground=([\d.]+),([\d.]+),([\d.]+)', line)
        if m:
            return [int(round(float(v) * 255)) for v in m.groups()]
    raise ValueError("no camera with a solid clear in " + description)


def main():
    shot, description = sys.argv[1], sys.argv[2]
    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    expected = clear_colour(description)
    width, height, channels, rows = read_png_rgb(shot)
    worst = 0
    for row in rows:
        for x in range(width):
            pixel = row[x * channels:x * channels + 3]
            worst = max(worst, max(abs(pixel[c] - expected[c]) for c in range(3)))
    if worst > tolerance:
        print(f"window check: {shot} ({width} x {height}) differs from the clear colour {expected} by up to {worst}")
        return 1
    print(f"window check: {width} x {height} pixels show the clear colour {expected}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
