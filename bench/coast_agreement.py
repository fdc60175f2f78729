#!/usr/bin/env python3
"""Where two pictures of the same map draw their coasts: each picture's coast
pixels (those drawn mostly in pure red on white) are looked up in the other,
and the share of them within 2 pixels of a coast pixel of the other picture
is reported, both ways.

  bench/coast_agreement.py VORNEL.bmp GMT.ppm CX CY RADIUS

Only pixels within RADIUS of (CX, CY), the map's disc, count: the legend
outside it has no counterpart. Exits 1 unless at least 99.5 % of each
picture's coast pixels lie within 2 pixels of the other's (a few specks are
left over where one of the two leaves out an island smaller than a pixel).
"""
import math
import struct
import sys

NEAR_PX = 2
MIN_SHARE = 99.5
SEARCH_PX = 12  # distances beyond this are reported as "more than"


def read_bmp(path):
    """Width, height and rows of (r, g, b) bytes of a 24-bit BMP."""
    data = open(path, "rb").read()
    if len(data) < 54 or data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    w, h, _, bpp, compression = struct.unpack_from("<iiHHI", data, 18)
    if bpp != 24 or compression != 0 or not 0 < w <= 20000 or not 0 < abs(h) <= 20000:
        raise ValueError(f"{path}: not an uncompressed 24-bit BMP of a sensible size")
    top_down, h = h < 0, abs(h)
    stride = (w * 3 + 3) & ~3
    if offset + stride * h > len(data):
        raise ValueError(f"{path}: shorter than its header says")
    rows = []
    for y in range(h):
        r = y if top_down else h - 1 - y
        bgr = data[offset + r * stride:offset + r * stride + w * 3]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(bytes(rgb))
    return w, h, rows


def read_ppm(path):
    """Width, height and rows of (r, g, b) bytes of a binary PPM (P6, 8 bits)."""
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while pos < len(data) and data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.find(b"\n", pos)
            if pos < 0:
                break
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        if end == pos:
            break
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if len(fields) < 4 or fields[0] != b"P6" or not all(f.isdigit() for f in fields[1:]):
        raise ValueError(f"{path}: not a binary PPM file")
    w, h, maxval = (int(f) for f in fields[1:])
    if maxval != 255 or not 0 < w <= 20000 or not 0 < h <= 20000 or pos + w * h * 3 > len(data):
        raise ValueError(f"{path}: not an 8-bit PPM of a sensible size")
    return w, h, [data[pos + y * w * 3:pos + (y + 1) * w * 3] for y in range(h)]


def coast_pixels(picture, cx, cy, radius):
    """The pixels within the disc where red outweighs green and blue by a
    third of full scale: the coast with antialiasing, without the fainter
    edges."""
    w, h, rows = picture
    found = set()
    for y, row in enumerate(rows):
        for x in range(w):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if r - g >= 80 and r - b >= 80 and (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                found.add((x, y))
    return found


OFFSETS = sorted(((dx, dy) for dx in range(-SEARCH_PX, SEARCH_PX + 1) for dy in range(-SEARCH_PX, SEARCH_PX + 1)
                  if dx * dx + dy * dy <= SEARCH_PX * SEARCH_PX), key=lambda o: o[0] ** 2 + o[1] ** 2)


def distances(pixels, other):
    """For every pixel, the distance to the nearest pixel of `other`
    (infinity beyond SEARCH_PX)."""
    out = []
    for x, y in pixels:
        d = math.inf
        for dx, dy in OFFSETS:
            if (x + dx, y + dy) in other:
                d = math.hypot(dx, dy)
                break
        out.append(d)
    return out


def summary(name, other_name, pixels, other):
    """The share within NEAR_PX, a line that says so, and whether it holds."""
    if not pixels:
        return 0.0, f"{name} draws no coast pixels"
    d = sorted(distances(pixels, other))
    share = 100.0 * sum(1 for v in d if v <= NEAR_PX) / len(d)
    def px(v):
        return f"more than {SEARCH_PX} px" if math.isinf(v) else f"{v:.1f} px"
    return share, (f"{share:6.2f} % of {name}'s {len(d):,} coast pixels within {NEAR_PX} px of {other_name}'s "
                   f"(median {px(d[len(d) // 2])}, 99.9th percentile {px(d[int(len(d) * 0.999)])}, "
                   f"farthest {px(d[-1])})")


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    try:
        cx, cy, radius = (float(v) for v in sys.argv[3:6])
        vornel, gmt = read_bmp(sys.argv[1]), read_ppm(sys.argv[2])
    except (OSError, ValueError) as e:
        sys.exit(f"coast_agreement: {e}")
    if vornel[:2] != gmt[:2]:
        sys.exit(f"coast_agreement: the pictures differ in size ({vornel[0]}x{vornel[1]} against {gmt[0]}x{gmt[1]})")
    v = coast_pixels(vornel, cx, cy, radius)
    g = coast_pixels(gmt, cx, cy, radius)
    v_share, v_line = summary("Vornel", "GMT", v, g)
    g_share, g_line = summary("GMT", "Vornel", g, v)
    agree = v_share >= MIN_SHARE and g_share >= MIN_SHARE
    print(f"coasts {'agree' if agree else 'DO NOT AGREE'} within {NEAR_PX} px "
          f"(at least {MIN_SHARE} % of each picture's coast pixels near the other's):")
    print("  " + v_line)
    print("  " + g_line)
    sys.exit(0 if agree else 1)


if __name__ == "__main__":
    main()
