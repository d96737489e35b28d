#!/usr/bin/env python3
"""Checks that a screenshot of the Player's window shows the first scene: the camera's clear
colour in the four corners and the colour of the description's mesh in the centre (the mesh
lies in front of the camera, in the middle of its view).

Usage: check-window-colour.py <screenshot.png> <content description> [tolerance]
The clear colour is the solid background of the description's camera line, the centre colour
the colour of its first mesh line (the clear colour without one); each checked pixel must be
within the tolerance (default 2) of its colour in each channel.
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


def mesh_colour(description):
    for line in open(description):
        m = re.match(r'\s*mesh\s+"[^"]*".*\bcolour=([\d.]+),([\d.]+),([\d.]+)', line)
        if m:
            return [int(round(float(v) * 255)) for v in m.groups()]
    return None


def main():
    shot, description = sys.argv[1], sys.argv[2]
    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    clear = clear_colour(description)
    centre = mesh_colour(description) or clear
    width, height, channels, rows = read_png_rgb(shot)
    points = [("centre", width // 2, height // 2, centre), ("top left", 0, 0, clear), ("top right", width - 1, 0, clear),
              ("bottom left", 0, height - 1, clear), ("bottom right", width - 1, height - 1, clear)]
    failed = False
    for name, x, y, expected in points:
        pixel = list(rows[y][x * channels:x * channels + 3])
        if max(abs(pixel[c] - expected[c]) for c in range(3)) > tolerance:
            print(f"window check: {shot} ({width} x {height}): the {name} pixel is {pixel}, expected {expected}")
            failed = True
    if failed:
        return 1
    print(f"window check: {width} x {height} pixels show {centre} in the centre and the clear colour {clear} in the corners")
    return 0


if __name__ == "__main__":
    sys.exit(main())
