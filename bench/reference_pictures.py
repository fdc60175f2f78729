#!/usr/bin/env python3
"""Renders the map for a set of settings variants and compares the decoded
pixels with an earlier set, so a speed change can show it keeps every pixel.

  bench/reference_pictures.py BUILD OUT_DIR [REFERENCE_DIR]

Writes OUT_DIR/<variant>.png (and <variant>.rgb, the decoded pixels); with
REFERENCE_DIR, compares each variant's pixels with it and exits 1 on any
difference.
"""
import ast
import os
import struct
import subprocess
import sys
import tempfile
import zlib

# Byte offsets in the 186-byte little-endian settings record.
OFF = {
    "CenterLat": (0, "<f"), "CenterLon": (4, "<f"),
    "LinesMeridians": (48, "<h"), "RangeKm": (54, "<h"),
    "LinesFieldsSquares": (56, "<h"), "FieldLetters": (62, "<h"),
    "SquareFigures": (64, "<h"), "RangeInKm": (74, "<h"),
    "OutlineDatabase": (78, "<h"), "ShowBorders": (82, "<h"),
    "ShowIslands": (86, "<h"),
}

VARIANTS = {
    "default": {},
    "fields_squares": {"LinesFieldsSquares": -1, "LinesMeridians": 0, "FieldLetters": 1, "SquareFigures": 1},
    "mwdb": {"OutlineDatabase": 1, "ShowIslands": 1, "ShowBorders": 1},
    "miles": {"RangeInKm": 0},
    "range1000": {"RangeKm": 1000},
    "range100": {"RangeKm": 100},
    "newyork": {"CenterLat": 40.7, "CenterLon": -74.0},
}


def decode_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, ihdr = 8, [], None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + n
    w, h, depth, colour = ihdr[:4]
    bpp = {2: 3, 6: 4, 0: 1, 4: 2}[colour] * depth // 8
    raw = zlib.decompress(b"".join(idat))
    stride = w * bpp
    out = bytearray()
    prev = bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif f == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif f == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pr) & 255
        out += line
        prev = line
    return (w, h, colour, bytes(out))


def compare(a, b):
    """'same', or how the pictures differ: differing pixels, the largest
    difference of a colour channel, and the box around them."""
    ha, pa = a.split(b"\n", 1)
    hb, pb = b.split(b"\n", 1)
    if ha != hb or len(pa) != len(pb):
        return f"DIFFERENT size {ha.decode()} against {hb.decode()}"
    if pa == pb:
        return "same"
    w, h = ast.literal_eval(ha.decode())[:2]
    bpp = len(pa) // (w * h)
    count, worst, box = 0, 0, [w, h, -1, -1]
    for i in range(0, len(pa), bpp):
        if pa[i:i + bpp] != pb[i:i + bpp]:
            count += 1
            worst = max(worst, max(abs(x - y) for x, y in zip(pa[i:i + bpp], pb[i:i + bpp])))
            x, y = (i // bpp) % w, (i // bpp) // w
            box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    return f"DIFFERENT {count} pixels, largest channel difference {worst}, within x {box[0]}-{box[2]} y {box[1]}-{box[3]}"


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    build, out = sys.argv[1], sys.argv[2]
    ref = sys.argv[3] if len(sys.argv) == 4 else None
    os.makedirs(out, exist_ok=True)
    render = os.path.join(build, "vornel-render")
    settings = os.path.join(build, "bench", "vornel-default-settings")
    bad = 0
    with tempfile.TemporaryDirectory() as folder:
        for f in os.listdir(build):
            if f.endswith(".pnt") or f == "prefix.dat":
                os.symlink(os.path.realpath(os.path.join(build, f)), os.path.join(folder, f))
        subprocess.run([settings, folder], check=True)
        base = open(os.path.join(folder, "VRN.SET"), "rb").read()
        for name, fields in VARIANTS.items():
            rec = bytearray(base)
            for field, value in fields.items():
                off, fmt = OFF[field]
                struct.pack_into(fmt, rec, off, value)
            open(os.path.join(folder, "VRN.SET"), "wb").write(bytes(rec))
            png = os.path.join(out, name + ".png")
            subprocess.run([render, "--folder", folder, "--out", png], check=True, stdout=subprocess.DEVNULL)
            pixels = decode_png(png)
            with open(os.path.join(out, name + ".rgb"), "wb") as f:
                f.write(repr(pixels[:3]).encode() + b"\n" + pixels[3])
            if ref:
                verdict = compare(open(os.path.join(ref, name + ".rgb"), "rb").read(),
                                  open(os.path.join(out, name + ".rgb"), "rb").read())
                print(f"{name:16} {verdict}")
                bad += verdict != "same"
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
