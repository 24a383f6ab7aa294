#!/usr/bin/env python3
"""Writes the main content's small textures: the stand-by picture, particle pictures and
terrain prop pictures of the fen, drawn from nothing but the formulas below, so the bundled
pictures belong to the game. Power-of-two sizes, RGBA PNG. Deterministic: the same files
come out every run.

    python3 tools/make_fen_textures.py mainmod
"""
import math
import os
import random
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((clamp(r), clamp(g), clamp(b), clamp(a)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def clamp(v):
    return max(0, min(255, int(round(v))))


def smooth_noise(seed, size, cells):
    """Tileable value noise on a size x size grid with cells x cells lattice points."""
    rnd = random.Random(seed)
    lattice = [[rnd.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx = x * cells / size
        fy = y * cells / size
        x0, y0 = int(fx) % cells, int(fy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        tx, ty = fx - int(fx), fy - int(fy)
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        top = lattice[y0][x0] * (1 - tx) + lattice[y0][x1] * tx
        bottom = lattice[y1][x0] * (1 - tx) + lattice[y1][x1] * tx
        return top * (1 - ty) + bottom * ty

    return at


def blob(size, colour, softness=2.0, core=None):
    """A round soft spot: alpha falls from the centre to the rim."""
    half = (size - 1) / 2.0

    def pixel(x, y):
        d = math.hypot(x - half, y - half) / half
        a = max(0.0, 1.0 - d) ** softness
        r, g, b = colour
        if core is not None:
            t = max(0.0, 1.0 - d * 2.5)
            r, g, b = (r + (core[0] - r) * t, g + (core[1] - g) * t, b + (core[2] - b) * t)
        return r, g, b, 255 * a

    return pixel


def default_picture(x, y):
    # A quiet green-grey check, so a missing picture is seen but not glaring.
    light = ((x // 8) + (y // 8)) % 2 == 0
    edge = x in (0, 63) or y in (0, 63)
    if edge:
        return 90, 70, 40, 255
    return (128, 140, 120, 255) if light else (96, 108, 92, 255)


def mist(x, y, noise=smooth_noise(11, 64, 4)):
    half = 31.5
    d = math.hypot(x - half, y - half) / half
    a = max(0.0, 1.0 - d) ** 1.5 * (0.55 + 0.45 * noise(x, y))
    return 220, 228, 222, 200 * a


def ripple(x, y):
    half = 31.5
    d = math.hypot(x - half, y - half) / half
    ring = math.exp(-((d - 0.7) ** 2) / 0.01)
    return 200, 220, 235, 255 * ring * (1.0 if d < 1 else 0.0)


def reed_clump(x, y):
    # Upright stalks, darker at the foot, on a 64 x 128 picture.
    stalks = (6, 13, 19, 24, 31, 37, 42, 50, 57)
    for i, sx in enumerate(stalks):
        lean = (i % 3 - 1) * (127 - y) / 40.0
        top = 20 + (i * 37) % 40
        if abs(x - (sx + lean)) < 1.6 and y > top:
            shade = 0.6 + 0.4 * (127 - y) / 127.0
            return 150 * shade, 140 * shade, 70 * shade, 255
        if y < top and y > top - 14 and abs(x - (sx + lean)) < 2.6:
            return 110, 70, 40, 255  # the brown seed head
    return 0, 0, 0, 0


def willow_foliage(x, y, noise=smooth_noise(23, 128, 8)):
    half = 63.5
    d = math.hypot(x - half, y - half) / half
    n = noise(x, y)
    if d > 0.95 or n < 0.25 + d * 0.5:
        return 0, 0, 0, 0
    return 70 + 60 * n, 110 + 60 * n, 60 + 30 * n, 255


def willow_trunk(x, y, noise=smooth_noise(31, 128, 16)):
    # 32 x 128: a bark strip with vertical furrows.
    furrow = 0.5 + 0.5 * math.sin(x * 1.3 + noise(x * 4 % 128, y) * 3.0)
    return 70 + 30 * furrow, 55 + 20 * furrow, 40 + 10 * furrow, 255


def stone(seed, base):
    noise = smooth_noise(seed, 64, 6)

    def pixel(x, y):
        half = 31.5
        d = math.hypot((x - half) * 1.2, y - half) / half
        n = noise(x, y)
        if d > 0.85 + 0.15 * n:
            return 0, 0, 0, 0
        light = 0.7 + 0.3 * n - 0.2 * d
        return base[0] * light, base[1] * light, base[2] * light, 255

    return pixel


def lily_pads(x, y):
    pads = ((18, 20, 12), (44, 30, 14), (26, 46, 10))
    for cx, cy, r in pads:
        d = math.hypot(x - cx, y - cy)
        angle = math.atan2(y - cy, x - cx)
        notch = -0.35 < angle < 0.0
        if d < r and not notch:
            shade = 0.8 + 0.2 * (1 - d / r)
            return 60 * shade, 130 * shade, 70 * shade, 255
    return 0, 0, 0, 0


def cotton_grass(x, y):
    heads = ((14, 18), (30, 12), (48, 22), (22, 36), (42, 40))
    for hx, hy in heads:
        if math.hypot(x - hx, (y - hy) * 1.3) < 5:
            return 245, 245, 238, 255
        if abs(x - hx) < 1 and y > hy and y < 63:
            return 120, 140, 80, 255
    return 0, 0, 0, 0


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "mainmod"
    g = os.path.join(root, "graphics")
    write_png(os.path.join(g, "default.png"), 64, 64, default_picture)
    p = os.path.join(g, "particles")
    write_png(os.path.join(p, "mist.png"), 64, 64, mist)
    write_png(os.path.join(p, "ember.png"), 32, 32, blob(32, (230, 90, 20), 1.5, core=(255, 220, 140)))
    write_png(os.path.join(p, "firefly.png"), 16, 16, blob(16, (190, 230, 90), 2.5, core=(250, 255, 200)))
    write_png(os.path.join(p, "droplet.png"), 16, 16, blob(16, (170, 200, 230), 1.2))
    write_png(os.path.join(p, "ripple.png"), 64, 64, ripple)
    write_png(os.path.join(p, "marsh_gas.png"), 32, 32, blob(32, (150, 220, 170), 2.0, core=(210, 255, 230)))
    t = os.path.join(g, "terrain", "props")
    write_png(os.path.join(t, "reed_clump.png"), 64, 128, reed_clump)
    write_png(os.path.join(t, "willow_foliage.png"), 128, 128, willow_foliage)
    write_png(os.path.join(t, "willow_trunk.png"), 32, 128, willow_trunk)
    write_png(os.path.join(t, "peat_stone.png"), 64, 64, stone(41, (110, 90, 70)))
    write_png(os.path.join(t, "bog_oak.png"), 64, 64, stone(43, (70, 55, 45)))
    write_png(os.path.join(t, "lily_pads.png"), 64, 64, lily_pads)
    write_png(os.path.join(t, "cotton_grass.png"), 64, 64, cotton_grass)


if __name__ == "__main__":
    main()
