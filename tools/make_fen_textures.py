#!/usr/bin/env python3
"""Writes the main content's small textures: the stand-by picture, particle pictures and
terrain prop pictures of the fen, drawn from nothing but the formulas below, so the bundled
pictures belong to the game. Power-of-two sizes, RGBA PNG. Deterministic: the same files
come out every run.

The floor's ground textures are baseline JPEG (no alpha; they tile): one per terrain of
script/terrain.ini, named exactly like the terrain (the floor looks a terrain's picture up
as "graphics/terrain/" followed by its name), the floor's white texture "white.jpg", and
the fen's water surface "fen_water.png" (RGBA, the demo maps name it as their water).

    python3 tools/make_fen_textures.py mainmod [ui]

With a second folder the program folder's own GUI pictures are written there too: the
check box's tick "checkbox.png" and the scroll bar's arrow "scrollbararrow.png" (pointing
down; the bar turns it for the other three directions).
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


# ---- baseline JPEG (the floor's ground textures) ----
# A plain sequential encoder: YCbCr without subsampling, the example quantisation and
# Huffman tables of the JPEG standard, one scan.

ZIGZAG = (0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20,
          13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52,
          45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63)

LUMA_QUANT = (16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
              14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
              49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99)
CHROMA_QUANT = (17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99,
                47, 66, 99, 99, 99, 99, 99, 99) + (99,) * 32

DC_LUMA = ((0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0), tuple(range(12)))
DC_CHROMA = ((0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0), tuple(range(12)))
AC_LUMA = ((0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D), bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f0"
    "2433627282090a161718191a25262728292a3435363738393a434445464748494a"
    "535455565758595a636465666768696a737475767778797a838485868788898a"
    "92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6"
    "c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ((0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77), bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0"
    "156272d10a162434e125f11718191a262728292a35363738393a434445464748"
    "494a535455565758595a636465666768696a737475767778797a828384858687"
    "88898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3"
    "c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))

COSINES = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) / 2
            for x in range(8)] for u in range(8)]


def scaled_quant(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, (q * scale + 50) // 100)) for q in table]


def huffman_codes(table):
    """Symbol -> (code, length) from the counts per length and the symbols."""
    counts, symbols = table
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.count += length
        while self.count >= 8:
            self.count -= 8
            byte = (self.acc >> self.count) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.count) - 1

    def flush(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)


def forward_dct(block):
    """8 x 8 level-shifted samples (row major) -> coefficients (row major)."""
    rows = [[sum(COSINES[u][x] * block[y * 8 + x] for x in range(8)) for u in range(8)] for y in range(8)]
    return [sum(COSINES[v][y] * rows[y][u] for y in range(8)) for v in range(8) for u in range(8)]


def magnitude(value):
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


def write_jpeg(path, width, height, pixel, quality=90):
    """pixel(x, y) -> (r, g, b), each 0..255; width and height multiples of 8."""
    planes = ([], [], [])
    for y in range(height):
        for x in range(width):
            r, g, b = (clamp(v) for v in pixel(x, y))
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
    quants = (scaled_quant(LUMA_QUANT, quality), scaled_quant(CHROMA_QUANT, quality))
    tables = ((huffman_codes(DC_LUMA), huffman_codes(AC_LUMA)), (huffman_codes(DC_CHROMA), huffman_codes(AC_CHROMA)))
    bits = BitWriter()
    previous_dc = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for component in range(3):
                kind = 0 if component == 0 else 1
                plane = planes[component]
                block = [plane[(by + y) * width + bx + x] for y in range(8) for x in range(8)]
                coefficients = forward_dct(block)
                quant = quants[kind]  # natural order
                zz = [int(round(coefficients[ZIGZAG[i]] / quant[ZIGZAG[i]])) for i in range(64)]
                dc_codes, ac_codes = tables[kind]
                size, value = magnitude(zz[0] - previous_dc[component])
                previous_dc[component] = zz[0]
                bits.put(*dc_codes[size])
                if size:
                    bits.put(value, size)
                run = 0
                for i in range(1, 64):
                    if zz[i] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.put(*ac_codes[0xF0])
                        run -= 16
                    size, value = magnitude(zz[i])
                    bits.put(*ac_codes[(run << 4) | size])
                    bits.put(value, size)
                    run = 0
                if run:
                    bits.put(*ac_codes[0x00])
    bits.flush()

    def segment(marker, body):
        return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body

    data = bytearray(b"\xFF\xD8")
    data += segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 0, 1, 1, 0, 0))
    for index, quant in enumerate(quants):
        data += segment(0xDB, bytes([index]) + bytes(quant[ZIGZAG[i]] for i in range(64)))
    data += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes((1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1)))
    for klass, index, table in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA), (1, 1, AC_CHROMA)):
        data += segment(0xC4, bytes([(klass << 4) | index]) + bytes(table[0]) + bytes(table[1]))
    data += segment(0xDA, bytes((3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0)))
    data += bits.out + b"\xFF\xD9"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(bytes(data))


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


def reed_clump(x, y, blades=[(k * 0.53 + (k % 3) * 0.21, 0.35 + 0.25 * ((k * 37) % 11) / 10.0) for k in range(23)]):
    # A tussock of reeds seen from above, lying flat on the floor: blades fanning out from
    # the root, on a 64 x 128 picture the floor stretches to a square of four sizes. The
    # tuft keeps to the middle so that it does not bury whoever stands beside it.
    u, v = (x - 31.5) / 32.0, (y - 63.5) / 64.0
    r = math.hypot(u, v)
    if r < 0.08:
        return 90, 75, 45, 255
    angle = math.atan2(v, u)
    for a, length in blades:
        off = math.atan2(math.sin(angle - a), math.cos(angle - a))
        width = 0.09 * (1.0 - r / length)
        if r < length and abs(off) * r < width * 0.9:
            shade = 0.55 + 0.45 * r / length
            return 150 * shade, 145 * shade, 70 * shade, 255
    return 0, 0, 0, 0


def willow_foliage(x, y, noise=smooth_noise(23, 256, 24), bend=smooth_noise(29, 256, 5),
                   tips=smooth_noise(31, 256, 12)):
    # The floor stretches a crown's picture over eight times the tree's size, so the crown
    # itself fills only the middle fifth: a tree of size 3 spreads about five units. Seen
    # from above a willow is a spray of hanging fronds, and the floor draws its crown over
    # whoever stands under it: the fronds are see-through and part, so a body under a
    # willow shows between them and through them (256 x 256, so that the fifth still holds
    # the fronds' shapes).
    half = 127.5
    u, v = (x - half) / (half * 0.2), (y - half) / (half * 0.2)
    d = math.hypot(u, v)
    # The noises run over the crown as if it filled four fifths of the picture.
    cx, cy = (x - half) * 4 + half, (y - half) * 4 + half
    n = noise(cx, cy)
    if d > min(1.0, 0.8 + 0.25 * tips(cx, cy)):
        return 0, 0, 0, 0
    # Seventeen fronds from the middle, bent a little, parting toward their tips.
    phase = 17 * math.atan2(v, u) + 4.0 * bend(cx, cy) + 3.0 * d
    frond = math.cos(phase) + 1.1 * (n - 0.5)
    if frond < -0.35 + 1.3 * max(0.0, d - 0.45):
        return 0, 0, 0, 0
    light = 0.8 + 0.2 * math.cos(phase) + 0.3 * (n - 0.5)
    return 95 * light + 30 * d, 130 * light + 25 * d, 70 * light + 10 * d, 190 - 80 * d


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


# ---- the floor's ground textures (256 x 256, tiling) ----

def fractal(seed, size, octaves=((4, 0.5), (8, 0.3), (32, 0.2))):
    """Tileable value noise summed over lattice sizes, weights adding up to 1."""
    layers = [(smooth_noise(seed + i, size, cells), weight) for i, (cells, weight) in enumerate(octaves)]

    def at(x, y):
        return sum(noise(x, y) * weight for noise, weight in layers)

    return at


def tinted(base, tint, t):
    return tuple(b + (c - b) * t for b, c in zip(base, tint))


def black_peat():
    # Dark wet peat with paler fibres and a few lighter dry patches.
    broad = fractal(101, 256)
    fibre = smooth_noise(102, 256, 64)

    def pixel(x, y):
        n = broad(x, y)
        f = fibre(x, (y * 4) % 256)
        r, g, b = tinted((38, 28, 22), (78, 60, 44), n)
        if f > 0.8:
            r, g, b = tinted((r, g, b), (110, 90, 64), (f - 0.8) * 3)
        return r, g, b

    return pixel


def reed_marsh():
    # Olive reed litter over wet mud: short bright stems in rows that lean.
    broad = fractal(111, 256)
    stems = smooth_noise(112, 256, 64)

    def pixel(x, y):
        n = broad(x, y)
        s = stems((x + y // 3) % 256, (y * 2) % 256)
        r, g, b = tinted((62, 66, 38), (104, 110, 56), n)
        if s > 0.7:
            r, g, b = tinted((r, g, b), (156, 150, 84), (s - 0.7) * 3)
        return r, g, b

    return pixel


def open_water_bed():
    # The bed under open water: dark green-brown silt with soft weed shadows.
    broad = fractal(121, 256)
    weed = smooth_noise(122, 256, 16)

    def pixel(x, y):
        n = broad(x, y)
        r, g, b = tinted((30, 42, 36), (58, 72, 56), n)
        w = weed(x, y)
        if w > 0.65:
            r, g, b = tinted((r, g, b), (36, 70, 40), (w - 0.65) * 2.5)
        return r, g, b

    return pixel


def willow_carr():
    # Moss under willows: green with fallen yellow leaves.
    broad = fractal(131, 256)
    leaves = smooth_noise(132, 256, 48)

    def pixel(x, y):
        n = broad(x, y)
        r, g, b = tinted((46, 70, 34), (88, 112, 52), n)
        leaf = leaves(x, y)
        if leaf > 0.78:
            r, g, b = tinted((r, g, b), (170, 150, 60), min(1.0, (leaf - 0.78) * 6))
        return r, g, b

    return pixel


def causeway_gravel():
    # Packed pebbles: a tiling jittered grid of stones, each its own shade, dark joints.
    rnd = random.Random(141)
    cells = 16
    step = 256 / cells
    points = [[(rnd.random(), rnd.random(), rnd.random()) for _ in range(cells)] for _ in range(cells)]
    grain = smooth_noise(142, 256, 64)

    def pixel(x, y):
        cx, cy = int(x / step), int(y / step)
        best, second, shade = 1e9, 1e9, 0.0
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                gx, gy = cx + dx, cy + dy
                px, py, s = points[gy % cells][gx % cells]
                d = math.hypot((gx + px) * step - x, (gy + py) * step - y)
                if d < best:
                    best, second, shade = d, best, s
                elif d < second:
                    second = d
        edge = min(1.0, (second - best) / 3.0)
        light = (0.65 + 0.35 * shade) * (0.45 + 0.55 * edge) * (0.9 + 0.2 * grain(x, y))
        return 150 * light, 138 * light, 118 * light

    return pixel


def fen_water(x, y, noise=fractal(151, 128, ((4, 0.6), (16, 0.4)))):
    # The water surface: brown-green, half clear, with brighter ripple bands.
    n = noise(x, y)
    band = 0.5 + 0.5 * math.sin((x + y) * math.pi / 16 + n * 6)
    light = 0.8 + 0.2 * band
    return 70 * light, 96 * light, 88 * light, 150 + 40 * n


def metal_edge(x, y, noise=smooth_noise(61, 64, 16)):
    """The editor's default terrain edge "graphics/edges/metal.png": brushed grey metal along
    x (it tiles that way), a lighter rim at the top and a darker one at the bottom."""
    grain = 0.85 + 0.15 * noise(x, y * 8 % 64)
    v = 150 * grain
    if y < 4:
        v += 45 - 10 * y
    elif y >= 60:
        v -= 40
    return (v, v + 4, v + 10, 255)


def check_mark(x, y):
    # A pale tick on nothing: two strokes meeting low and left of the middle.
    px, py = x + 0.5, y + 0.5

    def stroke(ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - (ax + t * dx), py - (ay + t * dy))

    d = min(stroke(3.5, 8.5, 6.5, 12), stroke(6.5, 12, 12.5, 3.5))
    a = max(0.0, min(1.0, 2.0 - d)) * 255
    return 232, 222, 196, a


def arrow_down(x, y):
    # A filled triangle pointing down, soft at its edges.
    px, py = x + 0.5, y + 0.5
    top, bottom, half = 4.5, 11.5, 5.0
    if py < top - 1 or py > bottom + 1:
        return 0, 0, 0, 0
    width = half * (bottom - py) / (bottom - top)
    edge = min(width - abs(px - 8.0), py - top + 0.5, bottom + 0.5 - py)
    a = max(0.0, min(1.0, edge + 0.5)) * 255
    return 214, 205, 188, a


def write_ui(ui):
    write_png(os.path.join(ui, "checkbox.png"), 16, 16, check_mark)
    write_png(os.path.join(ui, "scrollbararrow.png"), 16, 16, arrow_down)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "mainmod"
    if len(sys.argv) > 2:
        write_ui(sys.argv[2])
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
    write_png(os.path.join(t, "willow_foliage.png"), 256, 256, willow_foliage)
    write_png(os.path.join(t, "willow_trunk.png"), 32, 128, willow_trunk)
    write_png(os.path.join(t, "peat_stone.png"), 64, 64, stone(41, (110, 90, 70)))
    write_png(os.path.join(t, "bog_oak.png"), 64, 64, stone(43, (70, 55, 45)))
    write_png(os.path.join(t, "lily_pads.png"), 64, 64, lily_pads)
    write_png(os.path.join(t, "cotton_grass.png"), 64, 64, cotton_grass)
    ground = os.path.join(g, "terrain")
    write_jpeg(os.path.join(ground, "Black Peat"), 256, 256, black_peat())
    write_jpeg(os.path.join(ground, "Reed Marsh"), 256, 256, reed_marsh())
    write_jpeg(os.path.join(ground, "Open Water"), 256, 256, open_water_bed())
    write_jpeg(os.path.join(ground, "Willow Carr"), 256, 256, willow_carr())
    write_jpeg(os.path.join(ground, "Causeway Gravel"), 256, 256, causeway_gravel())
    write_jpeg(os.path.join(ground, "white.jpg"), 16, 16, lambda x, y: (255, 255, 255))
    write_png(os.path.join(ground, "fen_water.png"), 128, 128, fen_water)
    write_png(os.path.join(g, "edges", "metal.png"), 64, 64, metal_edge)


if __name__ == "__main__":
    main()
