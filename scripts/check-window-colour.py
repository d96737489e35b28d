#!/usr/bin/env python3
"""Checks that a screenshot of the Player's window shows the first scene: the camera's clear
colour in the four corners, the colour of the description's mesh in the centre (the mesh
lies in front of the camera, in the middle of its view), and each coloured box on a body (a
box3d line with body=on and colour=): one held by a joint (joint=fixed) shows its colour where
it started; one over a static box rests on it, its colour where its resting centre shows, the
clear colour where it started; one with nothing below fell out of view, the clear colour where
it started; each sprite (a sprite line) shows the centre pixel of its PNG at its position, or,
for a sprite on a dynamic body (body=dynamic) over a static edge (an edge2d line), where it
rests on the highest such edge under it, with the clear colour where it started; and each line
shows its colour in the middle of its first segment.

Usage: check-window-colour.py <screenshot.png> <content description> [tolerance]
The clear colour is the solid background of the description's camera line, the centre colour
the colour of its first mesh line (the clear colour without one); each checked pixel must be
within the tolerance (default 2) of its colour in each channel. The camera looks along +z from
its position with a vertical field of view of 60 degrees; the Player must have run long enough
for the boxes to settle (e.g. 150 frames of --frame-time 1/60).
"""
import math
import os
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


def floats(line, key, default):
    m = re.search(r'\b' + key + r'=([-\d.,]+)', line)
    return [float(v) for v in m.group(1).split(",")] if m else default


def camera_position(description):
    for line in open(description):
        if re.match(r'\s*camera\s', line):
            return floats(line, "position", [0.0, 0.0, 0.0])
    return [0.0, 0.0, 0.0]


def falling_boxes(description):
    """(name, colour, start, resting centre) of each coloured box on a body: the resting centre
    is on the highest static box under it, its start for a box held by a joint, None for a box
    with nothing under it."""
    boxes = []
    for line in open(description):
        m = re.match(r'\s*box3d\s+"([^"]*)"', line)
        if m:
            boxes.append((m.group(1), line, floats(line, "position", [0.0, 0.0, 0.0]), floats(line, "size", [1.0, 1.0, 1.0])))
    result = []
    for name, line, position, size in boxes:
        colour = floats(line, "colour", None)
        if colour is None or not re.search(r'\bbody=on\b', line):
            continue
        rgb = [int(round(v * 255)) for v in colour[:3]]
        if re.search(r'\bjoint=fixed\b', line):
            result.append((name, rgb, position, position))
            continue
        tops = [p[1] + s[1] / 2 for n, l, p, s in boxes if not re.search(r'\bbody=on\b', l) and
                abs(position[0] - p[0]) <= s[0] / 2 and abs(position[2] - p[2]) <= s[2] / 2 and p[1] + s[1] / 2 <= position[1]]
        resting = [position[0], max(tops) + size[1] / 2, position[2]] if tops else None
        result.append((name, rgb, position, resting))
    return result


def edges(description):
    """(y, lowest x, highest x) of each edge2d line's segments, in world space."""
    result = []
    for line in open(description):
        if re.match(r'\s*edge2d\s', line):
            position = floats(line, "position", [0.0, 0.0, 0.0])
            p = floats(line, "points", [])
            for i in range(0, len(p) - 3, 2):
                if p[i + 1] == p[i + 3]:
                    result.append((position[1] + p[i + 1], position[0] + min(p[i], p[i + 2]), position[0] + max(p[i], p[i + 2])))
    return result


def sprites(description):
    """(name, colour, position, start) of each sprite line: the colour of its PNG's centre
    pixel; a sprite on a dynamic body rests on the highest edge under it (start: where it
    started), any other shows where it stands (start None)."""
    result = []
    folder = os.path.dirname(os.path.abspath(description))
    floors = edges(description)
    for line in open(description):
        m = re.match(r'\s*sprite\s+"([^"]*)".*\bsource=(\S+)', line)
        if m:
            width, height, channels, rows = read_png_rgb(os.path.join(folder, m.group(2)))
            x, y = width // 2, height // 2
            colour = list(rows[y][x * channels:x * channels + 3])
            position = floats(line, "position", [0.0, 0.0, 0.0])
            start = None
            if re.search(r'\bbody=dynamic\b', line):
                ppu = floats(line, "ppu", [100.0])[0]
                tops = [e[0] for e in floors if e[1] <= position[0] <= e[2] and e[0] <= position[1]]
                if tops:
                    start = position
                    position = [position[0], max(tops) + height / ppu / 2, position[2]]
            result.append((m.group(1), colour, position, start))
    return result


def lines(description):
    """(name, colour, midpoint) of each line: its first two points' middle shows its colour."""
    result = []
    for line in open(description):
        m = re.match(r'\s*line\s+"([^"]*)"', line)
        if m:
            p = floats(line, "points", None)
            colour = floats(line, "colour", [1.0, 1.0, 1.0])
            if p and len(p) >= 6:
                result.append((m.group(1), [int(round(v * 255)) for v in colour[:3]], [(p[i] + p[i + 3]) / 2 for i in range(3)]))
    return result


def project(point, camera, width, height):
    depth = point[2] - camera[2]
    half_height = depth * math.tan(math.radians(30.0))
    half_width = half_height * width / height
    x = (0.5 + 0.5 * (point[0] - camera[0]) / half_width) * width
    y = (0.5 - 0.5 * (point[1] - camera[1]) / half_height) * height
    return min(max(int(x), 0), width - 1), min(max(int(y), 0), height - 1)


def main():
    shot, description = sys.argv[1], sys.argv[2]
    tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    clear = clear_colour(description)
    centre = mesh_colour(description) or clear
    width, height, channels, rows = read_png_rgb(shot)
    points = [("centre", width // 2, height // 2, centre), ("top left", 0, 0, clear), ("top right", width - 1, 0, clear),
              ("bottom left", 0, height - 1, clear), ("bottom right", width - 1, height - 1, clear)]
    camera = camera_position(description)
    for name, colour, start, resting in falling_boxes(description):
        if resting is start:
            points.append((name + " held at its start", *project(start, camera, width, height), colour))
            continue
        if resting is not None:
            points.append((name + " at rest", *project(resting, camera, width, height), colour))
        points.append((name + "'s start", *project(start, camera, width, height), clear))
    boxes = len(points) - 5
    for name, colour, position, start in sprites(description):
        points.append(("sprite " + name, *project(position, camera, width, height), colour))
        if start is not None:
            points.append(("sprite " + name + "'s start", *project(start, camera, width, height), clear))
    drawn = len(points)
    for name, colour, middle in lines(description):
        points.append((name + "'s middle", *project(middle, camera, width, height), colour))
    failed = False
    for name, x, y, expected in points:
        pixel = list(rows[y][x * channels:x * channels + 3])
        if max(abs(pixel[c] - expected[c]) for c in range(3)) > tolerance:
            print(f"window check: {shot} ({width} x {height}): the {name} pixel is {pixel}, expected {expected}")
            failed = True
    if failed:
        return 1
    print(f"window check: {width} x {height} pixels show {centre} in the centre, the clear colour {clear} in the corners"
          f", {boxes} points of the boxes on bodies, {drawn - 5 - boxes} of the sprites and {len(points) - drawn} of the lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
