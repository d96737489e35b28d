#!/usr/bin/env python3
"""Checks that a screenshot of the Player's window shows the first scene: the camera's clear
colour in the four corners, the colour of the description's first mesh where its position
shows (the screen's centre without a position), and each coloured box on a body (a
box3d line with body=on and colour=): one held by a joint (joint=fixed) shows its colour where
it started; one over a static box rests on it, its colour where its resting centre shows, the
clear colour where it started; one with nothing below fell out of view, the clear colour where
it started; each sprite (a sprite line) shows the centre pixel of its PNG at its position, or,
for a sprite on a dynamic body (body=dynamic) over a static edge (an edge2d line), where it
rests on the highest such edge under it, with the clear colour where it started; each line
shows its colour in the middle of its first segment; each legacy-animated quad (a legacyanimation
line) shows its colour where its clip's last key clamps it and the clear colour where it started; each trail (its object carried 2 units
along +x over the scene's first 2 seconds) shows its colour in the middle of the path drawn by then; each
particles line whose still burst (speed=0, burst=, no velocity= and no render=none) lives a minute or
more shows its colour at its position, and each legacyparticles line (a still burst that never ages)
white at its position; each particles line with a trail (trail=, its colour, a burst moving at its
velocity= from its position) shows the trail's colour midway between its position and where its
particles are by then; each
flare (when the camera line has flares=on) and each halo adds its colour onto the clear colour at
its position; and on the overlay canvas (a canvas line with mode=overlay, its centre the
screen's) each quad line shows its colour, faded by its alpha and the alphas of the canvas groups
above it over the clear colour, in the middle of its rect and near its four corners, each
glyph line its colour in the middle of its rect (where the painter centres the glyph's quad),
each image line (a sliced image whose sprite frames its centre colour with 8 pixels of its colour)
its frame's colour near the four corners and its centre colour in the middle and 14 pixels in
from each corner (the frame keeps its width however large the rect), or, with fill=, its centre
colour or the clear colour at the four points an eighth of its size from its centre along both
axes, by whether the fill (clockwise from the bottom, round the centre) has swept past the point
(bottom left, top left, top right, bottom right at 1/8, 3/8, 5/8, 7/8 of a turn), and each text line (one
line middle-centred in its rect) its colour in the middle of its rect and the clear colour at
its rect's left edge; with outline=, every pixel of its rect shows a blend of the clear, text
and outline colours, both the text colour and (nine tenths) the outline colour show, and the middle of
the box round every pixel not of the clear colour (the glyph's quad with the outline's copies
round it, as far out on each side) shows the text colour; each rawimage
line its colour as a quad does; each line under a layout line (a vertical group stacking its
children from its top at its padding, spacing apart, each as wide as the layout less its padding
and as high as its own rect) its checks at the rect the layout gives it, with the clear colour
in the layout's gaps and below its last child; each quad or rawimage line under a masking
rawimage (mask=shown or hidden) its colour only where its rect meets the masks' rect, the clear
colour just outside the masks' rect where its own rect passes it, and the mask near its corners
that nothing else covers its colour (shown) or the clear colour (hidden); and
where a directional light casts shadows (a light line with type=directional, shadows=hard or soft
and strength=1) onto a lit quad (a mesh line of source=Quad.fbx and shader=standard), the shadow of
each lit cube (source=Cube.fbx, shader=standard) in the middle of the quad shows the quad's colour
times the ambient (an ambient line's colour, black without one), and the quad's point across from
that shadow on its row (at 0.4 of the quad's width from its centre) its colour times the light's
colour, intensity and N.L, plus the ambient; each realtime-GI quad (a giquad line, lit by the
environment alone while every light line has bounce=0) shows its colour times its realtime
lightmap, which the stand-in solver fills with the colour times the environment (the ambient
line's sky colour, linear), at the first point of a grid over the quad that no overlay-canvas rect
covers; each animated mesh (an animator line on a mesh line) shows its colour where its
controller's state puts it, the clear colour at its mesh line's position when that differs: the
state is the one the first transition out of the controller's start state leads to when its
conditions hold with the parameters' defaults (a trigger or bool set from the start), else the
start state, then, once a click stage (a ClickStage script line, at its at= seconds) has set its
trigger on the mesh, the state the transition waiting for that trigger leads to (the clear colour
where the state before put it), and where a state puts the mesh is the last key of its clip's
position curve of the animated object itself (path "."); and each video quad (a video line: the built-in quad with a video player showing its clip
of the line's colour, decoded from YCbCr) its colour at its projected centre, within 6 whatever the
tolerance; and each procedural quad (a procedural line: the built-in quad drawn with its generated
texture) shows its colour in its middle; and each terrain (a terrain line: flat, its top at its position's height, reaching the size
along x and z from the position) shows its layer's colour at the point of a grid over its top
nearest its middle that lies on the screen, clear of the overlay canvas, the video quads, its grass and the game's screens
(a terrain with ground=off shows no top); each terrain's grass (grass=, its quads of grasscolour= standing on its
top) shows its colour over at least half of the pixels of the rectangle's projection that the canvas, the video quads and
the game's screens leave free; and each tree of a terrain (trees=, cubes of treecolour= centred at their points) shows its
colour at its centre: as a mesh within the terrain's billboard distance (billboard=, 50 without it), as a billboard cut
from the trees' imposter atlas within 8 beyond that distance and its 5-unit cross-fade.

The game's screens (script lines of the content's stage classes, their layout read from
Content/Scripts/ContentScripts.h beside the description): the panel stage (PanelStage, moved by
its centreX and centreY fields) shows its panel's view in its colour, in the middle and near the
corners, the clear colour just beside it and its button's white in its upper right corner, once
its own tap (pressAfter seconds in) and the open preset are done; the sign-in screen
(SignInStage, built showAfter seconds in, in the screen's centre moved by its centreX and centreY fields) shows the name and password
fields' white backgrounds clear of their placeholders, the first toggle's check mark in its
colour and the second's box white (its check mark off), and the button's white clear of its
caption. Where a stage shows, no other point under its rects is read (the stages' canvases come
after the scene's overlay canvas and draw over it). The immediate-mode GUI stage (GUIButtonStage,
its button's upper left corner at its left and top fields, GUI pixels from the window's upper
left corner) shows its button's colour in the button's centre.

Usage: check-window-colour.py <screenshot.png> <content description> [tolerance] [--seconds S]
S is the scene time the screenshot shows (default 2.5: 150 frames of 1/60 s).
The clear colour is the solid background of the description's camera line, the first mesh's
colour that of its first mesh line (the clear colour at the centre without one); each checked pixel must be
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


def first_mesh(description):
    """(colour, position) of the first mesh line, None without one."""
    for line in open(description):
        m = re.match(r'\s*mesh\s+"[^"]*".*\bcolour=([\d.]+),([\d.]+),([\d.]+)', line)
        if m:
            return [int(round(float(v) * 255)) for v in m.groups()], floats(line, "position", [0.0, 0.0, 0.0])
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


TRAIL_TRAVEL = 2.0  # the content's trail mover: 1 unit a second for 2 seconds, along +x
TRAIL_SECONDS = 2.0


def trails(description, seconds):
    """(name, colour, midpoint) of each trail: the middle of the path its mover has drawn by then."""
    result = []
    for line in open(description):
        m = re.match(r'\s*trail\s+"([^"]*)"', line)
        if m:
            p = floats(line, "position", [0.0, 0.0, 0.0])
            colour = floats(line, "colour", [1.0, 1.0, 1.0])
            travelled = TRAIL_TRAVEL * min(seconds / TRAIL_SECONDS, 1.0)
            result.append((m.group(1), [int(round(v * 255)) for v in colour[:3]], [p[0] + travelled / 2, p[1], p[2]]))
    return result


def particles(description):
    """(name, colour, position) of each particles line whose burst stays where it was born for
    any run: speed=0, burst= and a lifetime of a minute or more (the particles' colour at the
    system's position)."""
    result = []
    for line in open(description):
        m = re.match(r'\s*particles\s+"([^"]*)"', line)
        still = not re.search(r'\svelocity=', line) and not re.search(r'\srender=none\b', line)
        if m and still and floats(line, "speed", [1.0])[0] == 0.0 and floats(line, "burst", [0.0])[0] >= 1 and floats(line, "lifetime", [5.0])[0] >= 60.0:
            colour = floats(line, "colour", [1.0, 1.0, 1.0])
            result.append((m.group(1), [int(round(v * 255)) for v in colour[:3]], floats(line, "position", [0.0, 0.0, 0.0])))
        m = re.match(r'\s*legacyparticles\s+"([^"]*)"', line)
        if m:
            result.append((m.group(1), [255, 255, 255], floats(line, "position", [0.0, 0.0, 0.0])))
    return result


def particle_trails(description, seconds):
    """(name, colour, midpoint) of each particles line with trail=, velocity= and burst=: its
    burst (shape off, start speed 0) moves at the velocity from the position, and the trail's
    colour shows midway between the position and the particles' place by then."""
    result = []
    for line in open(description):
        m = re.match(r'\s*particles\s+"([^"]*)"', line)
        if m and re.search(r'\strail=', line) and re.search(r'\svelocity=', line) and floats(line, "burst", [0.0])[0] >= 1 \
                and floats(line, "speed", [1.0])[0] == 0.0:
            p = floats(line, "position", [0.0, 0.0, 0.0])
            v = floats(line, "velocity", [0.0, 0.0, 0.0])
            colour = floats(line, "trail", [1.0, 1.0, 1.0])
            result.append((m.group(1), [int(round(c * 255)) for c in colour[:3]], [p[i] + v[i] * seconds / 2 for i in range(3)]))
    return result


def glows(description, clear):
    """(name, colour, position) of each flare a flares=on camera draws and each halo: its colour
    added onto the clear colour."""
    flares = any(re.match(r'\s*camera\s.*\bflares=on\b', line) for line in open(description))
    result = []
    for line in open(description):
        m = re.match(r'\s*(halo)\s+"([^"]*)"', line) or (re.match(r'\s*(flare)\s+"([^"]*)"', line) if flares else None)
        if m:
            colour = floats(line, "colour", [1.0, 1.0, 1.0])
            added = [min(clear[c] + int(round(colour[c] * 255)), 255) for c in range(3)]
            result.append((m.group(1) + " " + m.group(2), added, floats(line, "position", [0.0, 0.0, 0.0])))
    return result


def animation_source(description, kind, name):
    """The source file of the content's clip or controller line of that name, None without one."""
    folder = os.path.dirname(os.path.abspath(description))
    for line in open(description):
        m = re.match(r'\s*' + kind + r'\s+"?([^"\s]+)"?\s.*\bsource=(\S+)', line)
        if m and m.group(1) == name:
            return os.path.join(folder, m.group(2))
    return None


def animation_words(path):
    """The lines of an animation source as lists of words, comments left out."""
    return [l.split("#")[0].split() for l in open(path) if l.split("#")[0].split()]


def rest_state(controller, later=()):
    """The clip of the state the controller rests in from its start: its first layer's machine's
    start state, or the state the first transition out of it leads to whose conditions all hold
    with the parameters' defaults (triggers and bools named bare, set true); then, for each
    trigger set later in turn (later), the state the first transition out of the current one
    that waits for that trigger alone leads to."""
    words = animation_words(controller)
    set_from_start = {w[2] for w in words if w[0] == "parameter" and w[1] in ("trigger", "bool") and len(w) > 3 and w[3] == "true"}
    layers = [w for w in words if w[0] == "layer"]
    machine = next((v.split("=", 1)[1] for v in layers[0] if v.startswith("machine=")), None) if layers else None
    start = next((v.split("=", 1)[1] for w in words if w[0] == "machine" and w[1] == machine for v in w[2:] if v.startswith("default=")), None)
    state = start
    for w in words:
        if w[0] == "transition" and w[1] == machine and w[2] == start and "when" in w:
            conditions = w[w.index("when") + 1:]
            if conditions and all(c in set_from_start for c in conditions):
                state = w[3]
            break
    for trigger in later:
        for w in words:
            if w[0] == "transition" and w[1] == machine and w[2] == state and "when" in w and w[w.index("when") + 1:] == [trigger]:
                state = w[3]
                break
    for w in words:
        if w[0] == "state" and w[1] == machine and w[2] == state:
            return next((v.split("=", 1)[1] for v in w[3:] if v.startswith("clip=")), None)
    return None


def click_triggers(description, seconds):
    """{object name: [trigger, ...]} of the click stages (ClickStage script lines) whose time (their
    at= field, 1 without it) the scene has passed: each sets its trigger on its target object."""
    constants = stage_constants(description)
    target, trigger = constants.get("kContentClickStageTarget"), constants.get("kContentClickStageTrigger")
    result = {}
    for fields in stage_lines(description, constants.get("kContentClickStageClassName", "ClickStage")):
        if target and trigger and seconds > fields.get("at", 1.0):
            result.setdefault(target, []).append(trigger)
    return result


def animated_meshes(description, seconds=0.0):
    """(name, colour, where its controller's state puts it, its start) of each mesh line an
    animator line animates, where the state's clip moves the object itself; the state follows
    the click stages' triggers set by then."""
    later = click_triggers(description, seconds)
    meshes = {}
    for line in open(description):
        m = re.match(r'\s*mesh\s+"([^"]*)"', line)
        if m:
            meshes[m.group(1)] = ([int(round(v * 255)) for v in floats(line, "colour", [1.0, 1.0, 1.0])[:3]], floats(line, "position", [0.0, 0.0, 0.0]))
    result = []
    for line in open(description):
        m = re.match(r'\s*animator\s+"([^"]*)"\s+controller=(\S+)', line)
        if not m or m.group(1) not in meshes:
            continue
        controller = animation_source(description, "controller", m.group(2))
        triggers = later.get(m.group(1), [])
        places = []
        for sequence in ([], triggers) if triggers else ([],):
            clip = animation_source(description, "clip", rest_state(controller, sequence)) if controller else None
            keys = [w[2:] for w in animation_words(clip) if w[0] == "position" and w[1] == "."] if clip else []
            places.append([float(v) for v in keys[0][-1].split(":", 1)[1].split(",")] if keys else None)
        rest = places[-1]
        if rest is None:
            continue
        colour, start = meshes[m.group(1)]
        cleared = [p for p in [start] + places[:-1] if p is not None and p != rest]
        result.append((m.group(1), colour, rest, cleared))
    return result


def legacy_animated_quads(description):
    """(name, colour, where its default clip clamps it, its start) of each legacyanimation line (a
    quad whose legacy clip moves the object itself and clamps at its last key)."""
    result = []
    for line in open(description):
        m = re.match(r'\s*legacyanimation\s+"([^"]*)".*\bclip=(\S+)', line)
        if not m:
            continue
        clip = animation_source(description, "clip", m.group(2))
        keys = [w[2:] for w in animation_words(clip) if w[0] == "position" and w[1] == "."] if clip else []
        if keys:
            colour = [int(round(v * 255)) for v in floats(line, "colour", [1.0, 1.0, 1.0])[:3]]
            rest = [float(v) for v in keys[0][-1].split(":", 1)[1].split(",")]
            result.append((m.group(1), colour, rest, floats(line, "position", [0.0, 0.0, 0.0])))
    return result


def canvas_rectangles(description, clear):
    """(name, kind, (left, top, right, bottom) in window pixels from the screen's centre, colour,
    centre colour, extra, clip) of each quad, glyph, image, text and rawimage line under an
    overlay canvas: a rect is in canvas pixels from its parent's centre (the screen's centre for
    the canvas and every group), y up; a layout's children are stacked from its top at its
    padding, spacing apart, as wide as the layout less its padding, each as high as its own rect;
    the colours (an image's centre colour, the colour for the others) are blended over the clear
    colour by the groups' alphas. extra: an image's fill, a text's blended outline colour, a raw
    image's mask ("shown" or "hidden"); clip: the rect of the masks above (None when unmasked).
    Layouts are listed as kind "layout" with (padding, spacing, their children's rects)."""
    frames, result = {}, []
    for line in open(description):
        m = re.match(r'\s*(canvas|canvasgroup|quad|glyph|image|text|rawimage|layout)\s+"([^"]*)"', line)
        if not m:
            continue
        kind, name = m.groups()
        if kind == "canvas":
            if re.search(r'\bmode=overlay\b', line):
                frames[name] = {"alpha": 1.0, "centre": (0.0, 0.0), "clip": None}
            continue
        parent = re.search(r'\bparent=(?:"([^"]*)"|(\S+))', line)
        parent = (parent.group(1) or parent.group(2)) if parent else None
        if parent not in frames:
            continue
        above = frames[parent]
        if kind == "canvasgroup":
            frames[name] = {"alpha": above["alpha"] * floats(line, "alpha", [1.0])[0], "centre": above["centre"], "clip": above["clip"]}
            continue
        x, y, w, h = floats(line, "rect", [0.0, 0.0, 0.0, 0.0])
        if "layout" in above:
            # Placed by the layout: its inner width, stacked below the children before it.
            lay = above["layout"]
            rect = (lay["left"], lay["cursor"], lay["right"], lay["cursor"] + h)
            lay["cursor"] += h + lay["spacing"]
            lay["children"].append(rect)
        else:
            cx, cy = above["centre"]
            rect = (cx + x, cy - (y + h), cx + x + w, cy - y)
        frame = {"alpha": above["alpha"], "centre": ((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2), "clip": above["clip"]}
        mask = re.search(r'\bmask=(shown|hidden)\b', line)
        if kind == "rawimage" and mask:
            c = above["clip"] or rect
            frame["clip"] = (max(c[0], rect[0]), max(c[1], rect[1]), min(c[2], rect[2]), min(c[3], rect[3]))
        if kind == "layout":
            padding = floats(line, "padding", [0.0])[0]
            frame["layout"] = {"left": rect[0] + padding, "right": rect[2] - padding, "cursor": rect[1] + padding,
                               "spacing": floats(line, "spacing", [0.0])[0], "children": []}
            result.append((name, kind, rect, None, None, frame["layout"], above["clip"]))
        frames[name] = frame
        if kind == "layout":
            continue
        def blended(colour):
            a = above["alpha"] * (colour[3] if len(colour) > 3 else 1.0)
            return [int(round(colour[c] * 255 * a + clear[c] * (1.0 - a))) for c in range(3)]
        colour = floats(line, "colour", [1.0, 1.0, 1.0, 1.0])
        centre = floats(line, "centre", colour)
        if kind == "image":
            extra = floats(line, "fill", [None])[0]
        elif kind == "text":
            outline = floats(line, "outline", None)
            extra = blended(outline) if outline else None
        else:
            extra = mask.group(1) if kind == "rawimage" and mask else None
        result.append((name, kind, rect, blended(colour), blended(centre), extra, above["clip"]))
    return result


def blend_weights(pixel, a, b, c):
    """The weights (wa, wb, wc), summing to 1, of the blend of colours a, b and c nearest the
    pixel, and how far the pixel lies from that blend (least squares over the three channels)."""
    u = [a[i] - c[i] for i in range(3)]
    v = [b[i] - c[i] for i in range(3)]
    p = [pixel[i] - c[i] for i in range(3)]
    uu, uv, vv = (sum(x * y for x, y in zip(l, r)) for l, r in ((u, u), (u, v), (v, v)))
    pu, pv = sum(x * y for x, y in zip(p, u)), sum(x * y for x, y in zip(p, v))
    det = uu * vv - uv * uv
    wa = 0.0 if det == 0 else (pu * vv - pv * uv) / det
    wb = 0.0 if det == 0 else (pv * uu - pu * uv) / det
    off = max(abs(p[i] - (wa * u[i] + wb * v[i])) for i in range(3))
    return (wa, wb, 1.0 - wa - wb), off


def rotated(degrees, v):
    """v turned by Euler angles in degrees as the engine applies them: z, then x, then y."""
    x, y, z = (math.radians(a) for a in degrees)
    v = [v[0] * math.cos(z) - v[1] * math.sin(z), v[0] * math.sin(z) + v[1] * math.cos(z), v[2]]
    v = [v[0], v[1] * math.cos(x) - v[2] * math.sin(x), v[1] * math.sin(x) + v[2] * math.cos(x)]
    return [v[0] * math.cos(y) + v[2] * math.sin(y), v[1], -v[0] * math.sin(y) + v[2] * math.cos(y)]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def shadowed_quads(description):
    """(name, colour, point) of the shadow of each lit cube on each lit quad under a directional
    light of full shadow strength, and of the quad's sunlit point across from that shadow."""
    quads, cubes, suns, ambient = [], [], [], [0.0, 0.0, 0.0]
    for line in open(description):
        m = re.match(r'\s*(mesh|light|ambient)\s+"([^"]*)"', line)
        if not m:
            continue
        kind, name = m.groups()
        if kind == "ambient":
            ambient = floats(line, "colour", [0.0, 0.0, 0.0])[:3]
        elif kind == "light":
            if re.search(r'\btype=directional\b', line) and re.search(r'\bshadows=(hard|soft)\b', line) and floats(line, "strength", [1.0])[0] == 1.0:
                colour = floats(line, "colour", [1.0, 1.0, 1.0])
                intensity = floats(line, "intensity", [1.0])[0]
                suns.append((name, [colour[c] * intensity for c in range(3)], rotated(floats(line, "rotation", [0.0, 0.0, 0.0]), [0.0, 0.0, 1.0])))
        elif re.search(r'\bshader=standard\b', line):
            entry = (name, floats(line, "colour", [1.0, 1.0, 1.0])[:3], floats(line, "position", [0.0, 0.0, 0.0]),
                     floats(line, "scale", [1.0, 1.0, 1.0]), floats(line, "rotation", [0.0, 0.0, 0.0]))
            if re.search(r'\bsource=Quad\.fbx\b', line):
                quads.append(entry)
            elif re.search(r'\bsource=Cube\.fbx\b', line):
                cubes.append(entry)
    result = []
    for sun, light, d in suns:
        for quad, albedo, centre, scale, rotation in quads:
            normal = rotated(rotation, [0.0, 0.0, -1.0])
            right, up = rotated(rotation, [1.0, 0.0, 0.0]), rotated(rotation, [0.0, 1.0, 0.0])
            if abs(dot(d, normal)) < 1e-6:
                continue
            shade = [int(round(min(albedo[c] * ambient[c], 1.0) * 255)) for c in range(3)]
            lit_rgb = [int(round(min(albedo[c] * (ambient[c] + light[c] * max(-dot(normal, d), 0.0)), 1.0) * 255)) for c in range(3)]
            for cube, _, position, _, _ in cubes:
                t = dot([centre[i] - position[i] for i in range(3)], normal) / dot(d, normal)
                if t <= 0:
                    continue
                shadow = [position[i] + t * d[i] for i in range(3)]
                u = dot([shadow[i] - centre[i] for i in range(3)], right) / scale[0]
                v = dot([shadow[i] - centre[i] for i in range(3)], up) / scale[1]
                if abs(u) > 0.4 or abs(v) > 0.4:
                    continue
                result.append((f"{cube}'s shadow on {quad}", shade, shadow))
                # In the light: across the quad from the shadow, on the shadow's row.
                su, sv = (0.4 if u < 0 else -0.4), v
                point = [centre[i] + su * scale[0] * right[i] + sv * scale[1] * up[i] for i in range(3)]
                result.append((f"{quad} in the light of {sun}", lit_rgb, point))
    return result


def gamma_to_linear(v):
    if v <= 0.04045:
        return v / 12.92
    if v < 1.0:
        return ((v + 0.055) / 1.055) ** 2.4
    return v ** 2.2


VIDEO_TOLERANCE = 6  # a video frame's colour went through 8-bit YCbCr, VP8 and the decode shader


def video_quads(description):
    """(name, colour, centre, side) of each video line: its clip's colour shows at its centre."""
    result = []
    for line in open(description):
        m = re.match(r'\s*video\s+"([^"]*)"', line)
        if m:
            colour = floats(line, "colour", [1.0, 1.0, 1.0])
            result.append((m.group(1), [int(round(v * 255)) for v in colour[:3]], floats(line, "position", [0.0, 0.0, 0.0]),
                           floats(line, "size", [1.0])[0]))
    return result


def gi_quads(description):
    """(name, colour, centre, size) of each giquad line: its albedo times the stand-in's texel
    (the albedo, through 8 bits, times the linear sky colour); none when a light bounces."""
    sky = [0.212, 0.227, 0.259]
    result = []
    for line in open(description):
        if re.match(r'\s*light\s', line) and floats(line, "bounce", [1.0])[0] != 0.0:
            return []
        if re.match(r'\s*ambient\s', line):
            sky = floats(line, "sky", sky + [1.0])[:3]
    for line in open(description):
        m = re.match(r'\s*giquad\s+"([^"]*)"', line)
        if m:
            albedo = floats(line, "colour", [1.0, 1.0, 1.0])[:3]
            texel = [min(round(albedo[c] * 255) / 255 * gamma_to_linear(sky[c]), 1.0) for c in range(3)]
            result.append((m.group(1), [int(round(albedo[c] * texel[c] * 255)) for c in range(3)], floats(line, "position", [0.0, 0.0, 0.0]),
                           floats(line, "size", [1.0, 1.0])))
    return result


def procedural_quads(description):
    """(name, colour, centre) of each procedural line: its generated texture's colour."""
    result = []
    for line in open(description):
        m = re.match(r'\s*procedural\s+"([^"]*)"', line)
        if m:
            colour = floats(line, "colour", [1.0, 1.0, 1.0])
            result.append((m.group(1), [int(round(v * 255)) for v in colour[:3]], floats(line, "position", [0.0, 0.0, 0.0])))
    return result


def terrains(description):
    """(name, colour, position, size) of each terrain line that draws its ground: its flat top lies
    at the position's height, from the position along x and z by the size."""
    result = []
    for line in open(description):
        m = re.match(r'\s*terrain\s+"([^"]*)"', line)
        if m and not re.search(r'\bground=off\b', line):
            colour = floats(line, "colour", [1.0, 1.0, 1.0])
            result.append((m.group(1), [int(round(v * 255)) for v in colour[:3]], floats(line, "position", [0.0, 0.0, 0.0]),
                           floats(line, "size", [4.0, 1.0, 4.0])))
    return result


TREE_BILLBOARD_DISTANCE = 50.0  # a terrain's default billboard distance
TREE_CROSS_FADE = 5.0  # and its cross-fade length: billboards only from their sum on
BILLBOARD_TOLERANCE = 8  # a billboard is the atlas's picture of the tree, filtered


def terrain_trees(description, camera):
    """(name, colour, centre, tolerance) of each tree of a terrain line that is wholly a mesh tree
    (nearer the camera, across the ground, than the billboard distance) or wholly a billboard."""
    result = []
    for line in open(description):
        m = re.match(r'\s*terrain\s+"([^"]*)"', line)
        trees = floats(line, "trees", []) if m else []
        if not trees:
            continue
        colour = [int(round(v * 255)) for v in floats(line, "treecolour", [1.0, 1.0, 1.0])[:3]]
        billboard = floats(line, "billboard", [TREE_BILLBOARD_DISTANCE])[0]
        for i in range(0, len(trees) - 3, 4):
            centre = trees[i:i + 3]
            distance = math.hypot(centre[0] - camera[0], centre[2] - camera[2])
            if distance <= billboard:
                result.append((f"terrain {m.group(1)}'s mesh tree {i // 4 + 1}", colour, centre, None))
            elif distance >= billboard + TREE_CROSS_FADE:
                result.append((f"terrain {m.group(1)}'s billboard tree {i // 4 + 1}", colour, centre, BILLBOARD_TOLERANCE))
    return result


def grass_patches(description):
    """(name, colour, the rectangle's corners on the ground) of each terrain line's grass."""
    result = []
    for line in open(description):
        m = re.match(r'\s*terrain\s+"([^"]*)"', line)
        rect = floats(line, "grass", None) if m else None
        if rect and len(rect) == 4:
            y = floats(line, "position", [0.0, 0.0, 0.0])[1]
            colour = [int(round(v * 255)) for v in floats(line, "grasscolour", [1.0, 1.0, 1.0])[:3]]
            result.append((m.group(1), colour, [[rect[0], y, rect[1]], [rect[2], y, rect[1]], [rect[2], y, rect[3]], [rect[0], y, rect[3]]]))
    return result


def inside_polygon(x, y, polygon):
    """Whether the point lies inside the convex or concave polygon (even-odd rule)."""
    inside = False
    for k in range(len(polygon)):
        (x0, y0), (x1, y1) = polygon[k], polygon[(k + 1) % len(polygon)]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def stage_constants(description):
    """The stages' layout constants (numbers and names) from the content scripts' header."""
    header = os.path.join(os.path.dirname(os.path.abspath(description)), "Scripts", "ContentScripts.h")
    text = open(header).read()
    values = {}
    for m in re.finditer(r'inline constexpr (?:float|int32_t) (k\w+)(?:\[\d+\])? = \{?([^;{}]*)\}?;', text):
        values[m.group(1)] = [float(v.strip().rstrip("f")) for v in m.group(2).split(",")]
    for m in re.finditer(r'inline constexpr const char\* (k\w+) = "([^"]*)";', text):
        values[m.group(1)] = m.group(2)
    return values


def stage_lines(description, class_name):
    """The number fields of each script line of the class."""
    result = []
    for line in open(description):
        if re.match(r'\s*script\s', line) and re.search(r'\bclass=' + re.escape(class_name) + r'(\s|$)', line):
            result.append({k: float(v) for k, v in re.findall(r'\b(\w+)=(-?[\d.]+)(?=\s|$)', line)})
    return result


# The default controls' scroll view: its vertical bar, 20 pixels wide on the right, whose spacing
# (-3) the viewport gives up; a toggle's box is 20 pixels square, 10 in from its upper left corner.
SCROLLBAR_WIDTH, SCROLLBAR_SPACING, TOGGLE_BOX = 20.0, -3.0, 20.0
WHITE = [255, 255, 255]


def stages(description, clear, seconds, width, height):
    """(rects, points) of the game's screens the screenshot shows at that scene time: the
    window rects (left, top, right, bottom) each covers, and the (name, x, y, colour) to read."""
    k = stage_constants(description)
    rgb = lambda c: [int(round(v * 255)) for v in c[:3]]
    rects, points = [], []
    for fields in stage_lines(description, k["kContentPanelStageClassName"]):
        cx, cy = width / 2 + fields.get("centreX", 0.0), height / 2 - fields.get("centreY", 0.0)
        def box(offset, size):
            x, y = cx + offset[0], cy - offset[1]
            return (x - size[0] / 2, y - size[1] / 2, x + size[0] / 2, y + size[1] / 2)
        button = box(k["kContentPanelStageButtonOffset"], k["kContentPanelStageButtonSize"])
        view = box(k["kContentPanelStageViewOffset"], k["kContentPanelStageViewSize"])
        rects += [button, view]
        points.append(("panel stage's button's upper right", int(button[2] - 3), int(button[1] + 2), WHITE))
        press = fields.get("pressAfter", 0.0)
        opened = press > 0 and seconds >= press + k["kContentPanelStagePresetSeconds"][0] + 0.1
        colour = rgb(k["kContentPanelStageViewColour"]) if opened else clear
        l, t, r, b = view
        state = "open" if opened else "closed"
        points.append((f"{state} panel's view's middle", int((l + r) / 2), int((t + b) / 2), colour))
        for x, y, corner in ((l + 1, t + 1, "upper left"), (r - 2, t + 1, "upper right"), (l + 1, b - 2, "lower left"), (r - 2, b - 2, "lower right")):
            points.append((f"{state} panel's view's {corner}", int(x), int(y), colour))
        for x, side in ((l - 2, "left"), (r + 1, "right")):
            points.append((f"beside the {state} panel's view, {side}", int(x), int((t + b) / 2), clear))
    for fields in stage_lines(description, k["kContentSignInStageClassName"]):
        if seconds < fields.get("showAfter", 0.0) + 0.1:
            continue
        vw, vh = k["kContentSignInViewSize"]
        cx, cy = width / 2 + fields.get("centreX", 0.0), height / 2 - fields.get("centreY", 0.0)
        view = (cx - vw / 2, cy - vh / 2, cx + vw / 2, cy + vh / 2)
        rects.append(view)
        # The content is as wide as the viewport, its top the view's (scrolled to the top).
        middle = view[0] + (vw - SCROLLBAR_WIDTH - SCROLLBAR_SPACING) / 2
        def control(down, size):
            y = view[1] + down
            return (middle - size[0] / 2, y - size[1] / 2, middle + size[0] / 2, y + size[1] / 2)
        for name, down in (("name", k["kContentSignInNameDown"][0]), ("password", k["kContentSignInPasswordDown"][0])):
            l, t, r, b = control(down, k["kContentSignInFieldSize"])
            # The placeholder stands at the field's left: its right part shows the background.
            for x, y, where in ((r - 20, (t + b) / 2, "right part"), (r - 3, t + 2, "upper right"), (r - 3, b - 3, "lower right")):
                points.append((f"sign-in {name} field's {where}", int(x), int(y), WHITE))
        for i, down in enumerate(k["kContentSignInToggleDown"]):
            l, t, r, b = control(down, k["kContentSignInToggleSize"])
            on = i == 0
            points.append((f"sign-in toggle {i + 1}'s box ({'on' if on else 'off'})", int(l + TOGGLE_BOX / 2), int(t + TOGGLE_BOX / 2),
                           rgb(k["kContentSignInCheckmark"]) if on else WHITE))
        l, t, r, b = control(k["kContentSignInButtonDown"][0], k["kContentSignInButtonSize"])
        # The caption stands in the middle: the left part shows the button's white.
        for x, y, where in ((l + 15, (t + b) / 2, "left part"), (l + 2, t + 2, "upper left"), (r - 3, t + 2, "upper right"), (l + 2, b - 3, "lower left")):
            points.append((f"sign-in button's {where}", int(x), int(y), WHITE))
    for fields in stage_lines(description, k["kContentGUIButtonStageClassName"]):
        size = k["kContentGUIButtonSize"][0]
        l, t = fields.get("left", 0.0), fields.get("top", 0.0)
        rects.append((l, t, l + size, t + size))
        points.append(("GUI button's centre", int(l + size / 2), int(t + size / 2), rgb(k["kContentGUIButtonColour"])))
    return rects, points


def project(point, camera, width, height):
    depth = point[2] - camera[2]
    half_height = depth * math.tan(math.radians(30.0))
    half_width = half_height * width / height
    x = (0.5 + 0.5 * (point[0] - camera[0]) / half_width) * width
    y = (0.5 - 0.5 * (point[1] - camera[1]) / half_height) * height
    return min(max(int(x), 0), width - 1), min(max(int(y), 0), height - 1)


def main():
    arguments = sys.argv[1:]
    seconds = 2.5
    if "--seconds" in arguments:
        at = arguments.index("--seconds")
        seconds = float(arguments[at + 1])
        del arguments[at:at + 2]
    shot, description = arguments[0], arguments[1]
    tolerance = int(arguments[2]) if len(arguments) > 2 else 2
    clear = clear_colour(description)
    width, height, channels, rows = read_png_rgb(shot)
    camera = camera_position(description)
    mesh = first_mesh(description)
    first = ("first mesh", *project(mesh[1], camera, width, height), mesh[0]) if mesh else ("centre", width // 2, height // 2, clear)
    points = [first, ("top left", 0, 0, clear), ("top right", width - 1, 0, clear),
              ("bottom left", 0, height - 1, clear), ("bottom right", width - 1, height - 1, clear)]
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
    ribbons = len(points)
    for name, colour, middle in trails(description, seconds):
        points.append(("trail " + name + "'s middle", *project(middle, camera, width, height), colour))
    for name, colour, middle in particle_trails(description, seconds):
        points.append(("particle trail " + name + "'s middle", *project(middle, camera, width, height), colour))
    trailed = len(points)
    for name, colour, position in particles(description):
        points.append(("particles " + name, *project(position, camera, width, height), colour))
    sparked = len(points)
    for name, colour, position in glows(description, clear):
        points.append((name, *project(position, camera, width, height), colour))
    glowed = len(points)
    for name, colour, position in shadowed_quads(description):
        points.append((name, *project(position, camera, width, height), colour))
    shaded = len(points)
    for name, colour, rest, cleared in animated_meshes(description, seconds):
        points.append(("animated " + name, *project(rest, camera, width, height), colour))
        for place in cleared:
            points.append(("animated " + name + " left at " + ",".join(f"{v:g}" for v in place), *project(place, camera, width, height), clear))
    for name, colour, rest, start in legacy_animated_quads(description):
        points.append(("legacy-animated " + name, *project(rest, camera, width, height), colour))
        points.append(("legacy-animated " + name + "'s start", *project(start, camera, width, height), clear))
    animated = len(points)
    canvas = canvas_rectangles(description, clear)
    covered = [(l + width / 2 - 3, t + height / 2 - 3, r + width / 2 + 3, b + height / 2 + 3) for _, _, (l, t, r, b), *_ in canvas]
    for name, colour, middle, size in gi_quads(description):
        grid = [(u / 10.0, v / 10.0) for v in range(-4, 5) for u in range(-4, 5)]
        for u, v in grid:
            x, y = project([middle[0] + u * size[0], middle[1] + v * size[1], middle[2]], camera, width, height)
            if not any(l <= x <= r and t <= y <= b for l, t, r, b in covered):
                points.append(("GI quad " + name, x, y, colour))
                break
    for name, colour, middle in procedural_quads(description):
        points.append(("procedural quad " + name, *project(middle, camera, width, height), colour))
    gi = len(points)
    videos_covered = []  # the video quads' screen rects, in front of any terrain behind them
    for name, colour, middle, side in video_quads(description):
        points.append(("video quad " + name + "'s centre", *project(middle, camera, width, height), colour, max(tolerance, VIDEO_TOLERANCE)))
        left, top = project([middle[0] - side / 2, middle[1] + side / 2, middle[2]], camera, width, height)
        right, bottom = project([middle[0] + side / 2, middle[1] - side / 2, middle[2]], camera, width, height)
        videos_covered.append((left - 3, top - 3, right + 3, bottom + 3))
    videos = len(points)
    stage_rects, stage_points = stages(description, clear, seconds, width, height)
    # The grass patches' pixels on the screen (their rectangles projected), and their bounds,
    # which no terrain point is read under.
    grasses, grass_covered = [], []
    for name, colour, corners in grass_patches(description):
        polygon = [project(c, camera, width, height) for c in corners]
        xs, ys = [p[0] for p in polygon], [p[1] for p in polygon]
        grass_covered.append((min(xs) - 3, min(ys) - 3, max(xs) + 3, max(ys) + 3))
        free = [(x, y) for y in range(min(ys), max(ys) + 1) for x in range(min(xs), max(xs) + 1)
                if inside_polygon(x + 0.5, y + 0.5, polygon) and not any(l <= x <= r and t <= y <= b for l, t, r, b in covered + videos_covered)
                and not any(l - 3 <= x <= r + 3 and t - 3 <= y <= b + 3 for l, t, r, b in stage_rects)]
        grasses.append((name, colour, free))
    unseen = []  # terrains with no point to read: the description put them out of sight
    for name, colour, corner, size in terrains(description):
        grid = sorted(((u / 10.0, v / 10.0) for v in range(1, 10) for u in range(1, 10)), key=lambda p: (p[0] - 0.5) ** 2 + (p[1] - 0.5) ** 2)
        for u, v in grid:
            point = [corner[0] + u * size[0], corner[1], corner[2] + v * size[2]]
            depth = point[2] - camera[2]
            half_height = depth * math.tan(math.radians(30.0))
            if depth <= 0 or abs(point[0] - camera[0]) >= half_height * width / height or abs(point[1] - camera[1]) >= half_height:
                continue  # off the screen
            x, y = project(point, camera, width, height)
            if any(l <= x <= r and t <= y <= b for l, t, r, b in covered + videos_covered + grass_covered) or any(l - 3 <= x <= r + 3 and t - 3 <= y <= b + 3 for l, t, r, b in stage_rects):
                continue
            points.append(("terrain " + name, x, y, colour))
            break
        else:
            unseen.append(name)
    for name, colour, tree, within in terrain_trees(description, camera):
        points.append((name, *project(tree, camera, width, height), colour, *([within] if within else [])))
    terrained = len(points)
    outlined = []
    corners = lambda l, t, r, b: ((l + 2, t + 2, "top left"), (r - 3, t + 2, "top right"), (l + 2, b - 3, "bottom left"), (r - 3, b - 3, "bottom right"))
    def inside(x, y, rect):
        return rect is not None and rect[0] <= x < rect[2] and rect[1] <= y < rect[3]
    on_screen = lambda rect: None if rect is None else (rect[0] + width / 2, rect[1] + height / 2, rect[2] + width / 2, rect[3] + height / 2)
    for name, kind, rect, colour, centre_colour, extra, clip in canvas:
        fill = extra if kind == "image" else None
        left, top, right, bottom = on_screen(rect)
        clip = on_screen(clip)
        middle_y = int((top + bottom) / 2)
        if kind == "layout":
            # Between the children and below the last one (when the layout reaches further) only
            # the clear colour: the children keep their own heights, spacing apart.
            children = [on_screen(c) for c in extra["children"]]
            middle_x = int((left + right) / 2)
            for k in range(len(children) - 1):
                if children[k + 1][1] - children[k][3] >= 4:
                    points.append((f"layout {name}'s gap below child {k + 1}", middle_x, int((children[k][3] + children[k + 1][1]) / 2), clear))
            if children and bottom - children[-1][3] >= 4:
                points.append((f"layout {name} below its last child", middle_x, int(children[-1][3]) + 2, clear))
            continue
        if clip is not None:
            # Under a mask: the colour where the rect and the masks' rect meet, the clear colour
            # just outside the masks' rect where the rect passes it (nothing else drawn there).
            if kind not in ("quad", "rawimage"):
                continue
            l, t, r, b = max(left, clip[0]), max(top, clip[1]), min(right, clip[2]), min(bottom, clip[3])
            if r - l < 6 or b - t < 6:
                continue
            points.append((f"{kind} {name}'s middle inside its mask", int((l + r) / 2), int((t + b) / 2), colour))
            for cx, cy, corner in corners(l, t, r, b):
                points.append((f"{kind} {name}'s {corner} inside its mask", int(cx), int(cy), colour))
            for passes, cx, cy, side in ((left < clip[0], clip[0] - 3, (t + b) / 2, "left"), (right > clip[2], clip[2] + 2, (t + b) / 2, "right"),
                                         (top < clip[1], (l + r) / 2, clip[1] - 3, "top"), (bottom > clip[3], (l + r) / 2, clip[3] + 2, "bottom")):
                if passes:
                    points.append((f"{kind} {name} past its mask's {side} edge", int(cx), int(cy), clear))
            continue
        if kind == "rawimage" and extra is not None:
            # A mask: its own colour (shown) or the clear colour (hidden) near those of its
            # corners where nothing else of the canvas draws.
            others = []
            for other in canvas:
                if other[0] != name and other[1] != "layout":
                    o, c = other[2], other[6] or other[2]
                    others.append(on_screen((max(o[0], c[0]), max(o[1], c[1]), min(o[2], c[2]), min(o[3], c[3]))))
            for cx, cy, corner in corners(left, top, right, bottom):
                if not any(inside(cx, cy, o) for o in others):
                    points.append((f"mask {name}'s {corner}", int(cx), int(cy), colour if extra == "shown" else clear))
            continue
        if fill is not None:
            w, h = right - left, bottom - top
            for k, (sx, sy, quarter) in enumerate(((-1, 1, "bottom left"), (-1, -1, "top left"), (1, -1, "top right"), (1, 1, "bottom right"))):
                swept = (k + 0.5) / 4
                if abs(fill - swept) > 0.01:
                    points.append((f"image {name}'s {quarter} quarter", int((left + right) / 2 + sx * w / 8), int((top + bottom) / 2 + sy * h / 8),
                                   centre_colour if fill > swept else clear))
            continue
        points.append((kind + " " + name + "'s middle", int((left + right) / 2), middle_y, centre_colour))
        if kind in ("quad", "image", "rawimage"):
            for cx, cy, corner in corners(left, top, right, bottom):
                points.append((f"{kind} {name}'s {corner}", int(cx), int(cy), colour))
        if kind == "image":
            for cx, cy, corner in ((left + 14, top + 14, "top left"), (right - 15, top + 14, "top right"),
                                   (left + 14, bottom - 15, "bottom left"), (right - 15, bottom - 15, "bottom right")):
                points.append((f"image {name}'s centre near its {corner}", int(cx), int(cy), centre_colour))
        if kind == "text":
            points.append((f"text {name}'s left edge", int(left + 2), middle_y, clear))
            if extra is not None:
                outlined.append((name, (int(left) + 1, int(top) + 1, int(right) - 1, int(bottom) - 1), colour, extra))
    # The game's screens (their canvases come after the scene's overlay canvas, so they draw over
    # it): what lies under them is not read.
    under = lambda x, y, rects: any(l - 3 <= x <= r + 3 and t - 3 <= y <= b + 3 for l, t, r, b in rects)
    hidden = [p for p in points if under(p[1], p[2], stage_rects)]
    points = [p for p in points if not under(p[1], p[2], stage_rects)]
    if os.environ.get("ORVEX_WINDOW_CHECK_VERBOSE"):
        for p in hidden:
            print("window check: under a game screen, not read:", p[0])
    outlined = [o for o in outlined if not any(under(x, y, stage_rects) for x, y in ((o[1][0], o[1][1]), (o[1][2], o[1][3])))]
    failed = False
    for name, colour, free in grasses:
        if len(free) < 20:
            print(f"window check: {shot}: the grass of terrain {name} has {len(free)} pixels on the screen clear of the canvas and the game's screens")
            failed = True
            continue
        matching = sum(1 for x, y in free if max(abs(rows[y][x * channels + c] - colour[c]) for c in range(3)) <= tolerance)
        if matching * 2 < len(free):
            print(f"window check: {shot} ({width} x {height}): the grass of terrain {name} shows {colour} at {matching} of its {len(free)} pixels")
            failed = True
    for name in unseen:
        print(f"window check: {shot}: terrain {name} has no point on the screen clear of the canvas and the game's screens")
        failed = True
    for name, (x0, y0, x1, y1), text, outline in outlined:
        counts = {"text": 0, "outline": 0}
        inked = None
        for y in range(y0, y1):
            for x in range(x0, x1):
                pixel = list(rows[y][x * channels:x * channels + 3])
                if max(abs(pixel[i] - clear[i]) for i in range(3)) > tolerance:
                    inked = (x, y, x, y) if inked is None else (min(inked[0], x), min(inked[1], y), max(inked[2], x), max(inked[3], y))
                # The glyph's anti-aliased edges lie over the outline's, so a pixel may blend all three.
                weights, off = blend_weights(pixel, clear, text, outline)
                if off > tolerance + 1 or min(weights) < -0.02:
                    print(f"window check: {shot}: text {name}'s pixel ({x}, {y}) is {pixel}, no blend of {clear}, {text} and {outline}")
                    failed = True
                counts["text"] += max(abs(pixel[i] - text[i]) for i in range(3)) <= tolerance
                # Few outline pixels are fully covered: nine tenths of the outline colour counts.
                counts["outline"] += off <= tolerance + 1 and weights[2] >= 0.9
        for key, count in counts.items():
            if count == 0:
                print(f"window check: {shot}: text {name} shows no pixel of its {key} colour")
                failed = True
        if inked is not None:
            points.append((f"text {name}'s glyph's middle", (inked[0] + inked[2]) // 2, (inked[1] + inked[3]) // 2, text))
    screened = len(points)
    points += stage_points
    for name, x, y, expected, *within in points:
        pixel = list(rows[y][x * channels:x * channels + 3])
        if max(abs(pixel[c] - expected[c]) for c in range(3)) > (within[0] if within else tolerance):
            print(f"window check: {shot} ({width} x {height}): the {name} pixel is {pixel}, expected {expected}")
            failed = True
    if failed:
        return 1
    centred = "" if any(p[0] == first[0] for p in hidden) else f" show {first[3]} at the {first[0]}'s place,"
    print(f"window check: {width} x {height} pixels{centred} the clear colour {clear} in the corners"
          f", {boxes} points of the boxes on bodies, {drawn - 5 - boxes} of the sprites, {ribbons - drawn} of the lines"
          f", {trailed - ribbons} of the trails, {sparked - trailed} of the particles, {glowed - sparked} of the flares and halos, {shaded - glowed} of the shadowed quads"
          f", {animated - shaded} of the animated meshes, {gi - animated} of the GI and procedural quads, {videos - gi} of the video quads"
          f", {terrained - videos} of the terrains and their trees, {len(grasses)} grass patches, {screened - terrained} of the overlay canvas and {len(points) - screened} of the game's screens"
          f" ({seconds} s into the scene; {len(hidden)} points under the game's screens not read)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
