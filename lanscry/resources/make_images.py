#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws Lanscry's bitmaps and icons (standard library only).

Writes, next to this script:
  bitmaps/129.bmp  row images, 144 x 16, 8 bits per pixel (256 colours)
  bitmaps/130.bmp  row images, 144 x 16, 4 bits per pixel (16 colours)
  bitmaps/132.bmp  header arrow, apex up, 16 x 16, 4 bits per pixel
  bitmaps/133.bmp  header arrow, apex down
  icons/lanscry-16.png, icons/lanscry-32.png          program icon, 256 colours
  icons/lanscry-16-4bit.png, icons/lanscry-32-4bit.png  the same in 16 colours
  icons/lanscry-48.png, -64, -128, -256  the desktop's larger sizes: the 16
                   picture at 3 times, the 32 picture at 2, 4 and 8 times, each
                   pixel a square block, so the edges stay sharp

Magenta RGB(255,0,255) is the transparent colour of the strips; the PNG
icons carry it as alpha 0. Run again after changing a picture; the output
is byte for byte the same for the same drawing.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255)

# The 16 colours of a 4-bit bitmap, in the usual order.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# Picture colours: the 256-colour value and the 16-colour stand-in.
COLOURS = {
    '.': (MAGENTA, MAGENTA),
    'k': ((0, 0, 0), (0, 0, 0)),
    'w': ((255, 255, 255), (255, 255, 255)),
    'g': ((192, 192, 192), (192, 192, 192)),
    'G': ((128, 128, 128), (128, 128, 128)),
    'd': ((96, 96, 96), (128, 128, 128)),
    'Y': ((255, 206, 48), (255, 255, 0)),
    'L': ((255, 236, 150), (255, 255, 255)),
    'y': ((176, 128, 0), (128, 128, 0)),
    's': ((255, 214, 170), (255, 255, 255)),
    'S': ((212, 152, 104), (192, 192, 192)),
    'o': ((150, 90, 50), (128, 0, 0)),
    'b': ((40, 72, 176), (0, 0, 128)),
    'B': ((96, 136, 224), (0, 0, 255)),
    'q': ((0, 176, 0), (0, 255, 0)),
    'Q': ((0, 104, 0), (0, 128, 0)),
    'e': ((0, 224, 0), (0, 255, 0)),
    'c': ((200, 232, 255), (0, 255, 255)),
    'C': ((120, 176, 224), (0, 128, 128)),
}

# The open hand held out under every object: a blue cuff at the left, the
# palm held flat, the thumb raised at the right.
HAND = [
    "...........kk...",
    "bbkkkkkkkkksSk..",
    "Bbssssssssssssk.",
    "BbsssssSSkkSSSSk",
    "bbkkkkkkkkkkkkk.",
]

OBJECTS = {
    'folder': [
        "................",
        "..kkkkk.........",
        ".kLLLLLk........",
        ".kYYYYYkkkkkkk..",
        ".kLLLLLLLLLLLLk.",
        ".kYYYYYYYYYYYYy.",
        ".kYYYYYYYYYYYYy.",
        ".kYYYYYYYYYYYYy.",
        ".kYYYYYYYYYYYYy.",
        ".kYYYYYYYYYYYYy.",
        "..yyyyyyyyyyyy..",
    ],
    'printer': [
        "....kkkkkkkk....",
        "....kwwwwwwk....",
        "....kwGGGGwk....",
        "....kwwwwwwk....",
        "....kwGGGwwk....",
        "..kkkkkkkkkkkk..",
        ".kwggggggggggGk.",
        ".kggggggggeeeGk.",
        ".kggggggggggggk.",
        ".kGGGGGGGGGGGGk.",
        "..kkkkkkkkkkkk..",
    ],
    'cylinder': [
        "....kkkkkkkk....",
        "...kwwwwwwwwk...",
        "...kgwwwwwwgk...",
        "...kkggggggkk...",
        "...kwggggggGk...",
        "...kddddddddk...",
        "...kwggggggGk...",
        "...kddddddddk...",
        "...kwggggggGk...",
        "...kddddddddk...",
        "....kkkkkkkk....",
    ],
    'pipe': [
        "................",
        "...........kkk..",
        "...........kwGk.",
        "kkkkkkkkkkkkwGk.",
        "wwwwwwwwwwwkwGk.",
        "ggggggggggGkgGk.",
        "ggggggggggGkgGk.",
        "GGGGGGGGGGdkgGk.",
        "kkkkkkkkkkkkgGk.",
        "...........kGGk.",
        "...........kkk..",
    ],
    'question': [
        ".....kkkkkk.....",
        "....kqqqqqqk....",
        "...kqqkkkkqqk...",
        "...kqQk..kqQk...",
        "....kk..kqqQk...",
        ".......kqqQk....",
        "......kqqQk.....",
        "......kqQk......",
        "......kkkk......",
        "......kqQk......",
        "......kkkk......",
    ],
}

ORDER = ['folder', 'printer', 'cylinder', 'pipe']


def paler(rgb):
    """Half way to white; black becomes mid grey. Magenta stays."""
    if rgb == MAGENTA:
        return rgb
    return tuple((c + 255 + 1) // 2 for c in rgb)


def picture(name):
    rows = OBJECTS[name] + HAND
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
    return rows


def render(rows, depth16, pale=False):
    out = []
    for row in rows:
        line = []
        for ch in row:
            full, vga = COLOURS[ch]
            rgb = vga if depth16 else full
            if pale and not depth16:
                rgb = paler(rgb)
            line.append(rgb)
        out.append(line)
    return out


def strip(depth16):
    """The nine row images side by side, index 0 at the left."""
    cells = []
    for name in ORDER:
        rows = picture(name)
        cells.append(render(rows, depth16))
        # The 16-colour special images equal the plain ones.
        cells.append(render(rows, depth16, pale=True))
    cells.append(render(picture('question'), depth16))
    return [sum((cell[y] for cell in cells), []) for y in range(16)]


def arrow(up):
    """16 x 16 outlined triangle, base 8 wide, 7 high, rows 4-10, cols 4-11."""
    face, shadow, white = (192, 192, 192), (128, 128, 128), (255, 255, 255)
    px = [[face] * 16 for _ in range(16)]
    for r in range(4, 11):
        k = r - 4 if up else 10 - r  # 0 at the apex row, 6 at the base row
        left = 7 - (k + 1) // 2
        right = 15 - left
        if k == 6:  # the base
            for c in range(4, 12):
                px[r][c] = white if up else shadow
        else:
            px[r][left] = shadow
            px[r][right] = white
    return px


def bmp(pixels, bits, palette):
    """An uncompressed bottom-up BMP with a palette."""
    height, width = len(pixels), len(pixels[0])
    index = {rgb: i for i, rgb in enumerate(palette)}
    rows = []
    for y in range(height - 1, -1, -1):
        idx = [index[p] for p in pixels[y]]
        if bits == 8:
            raw = bytes(idx)
        else:
            raw = bytes((idx[i] << 4) | (idx[i + 1] if i + 1 < width else 0)
                        for i in range(0, width, 2))
        raw += b'\0' * (-len(raw) % 4)
        rows.append(raw)
    data = b''.join(rows)
    colours = 1 << bits
    pal = b''.join(bytes((b, g, r, 0)) for (r, g, b) in
                   palette + [(0, 0, 0)] * (colours - len(palette)))
    offset = 14 + 40 + len(pal)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data),
                       2835, 2835, colours, 0)
    return header + info + pal + data


def palette_of(pixels, base=()):
    pal = list(base)
    for row in pixels:
        for p in row:
            if p not in pal:
                pal.append(p)
    return pal


def png(pixels):
    """RGBA PNG; magenta pixels are transparent."""
    height, width = len(pixels), len(pixels[0])
    raw = b''
    for row in pixels:
        raw += b'\0' + b''.join(b'\0\0\0\0' if p == MAGENTA else bytes(p) + b'\xff'
                                for p in row)

    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


# Icon 128: a page of text under a magnifying glass, above a held-out hand.
ICON16 = [
    ".kkkkkkkk.......",
    ".kwwwwwwkk......",
    ".kwGGGGwwwk.....",
    ".kwwwwkkkkk.....",
    ".kwGGkcccckk....",
    ".kwwkccwcccck...",
    ".kwGkcwccccCk...",
    ".kwwkccccccCk...",
    ".kwwkcccccCCk...",
    ".kkkkkCCCCCkoo..",
    "......kkkkk.ooo.",
    "...........kk...",
    "bbkkkkkkkkksSk..",
    "Bbssssssssssssk.",
    "BbsssssSSkkSSSSk",
    "bbkkkkkkkkkkkkk.",
]


def icon32():
    w = {}

    def put(x, y, ch):
        if 0 <= x < 32 and 0 <= y < 32:
            w[(x, y)] = ch

    # The page with a folded corner and lines of text.
    for y in range(1, 22):
        for x in range(3, 20):
            put(x, y, 'w')
    for x in range(3, 20):
        put(x, 1, 'k')
        put(x, 21, 'k')
    for y in range(1, 22):
        put(3, y, 'k')
        put(19, y, 'k')
    for i in range(5):
        for j in range(i + 1):
            put(15 + i, 1 + j, 'g' if j < i else 'k')
        put(15 + i, 1, '.')
    for y in range(4, 20, 3):
        end = 16 if y % 2 else 13
        for x in range(6, end):
            put(x, y, 'G')
    # The glass: a lens of radius 6 with a rim, and a handle down to the right.
    cx, cy = 17.5, 12.5
    for y in range(32):
        for x in range(32):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if d2 <= 5.2 ** 2:
                put(x, y, 'C' if (x - cx) + (y - cy) > 4 else 'c')
            elif d2 <= 7.0 ** 2:
                put(x, y, 'k' if d2 > 6.2 ** 2 or d2 <= 5.9 ** 2 else 'd')
    for (x, y) in [(14, 10), (15, 9), (14, 9)]:
        put(x, y, 'w')
    for t in range(7):
        for dx in range(3):
            put(22 + t + dx, 17 + t, 'o' if dx else 'k')
        put(22 + t, 18 + t, 'k')
    # The hand: cuff at the left, palm, fingers and the raised thumb.
    hand = [
        "......................kkk.......",
        "bbbb..................ksSk......",
        "bbbbkkkkkkkkkkkkkkkkkkksSk......",
        "BBbbksssssssssssssssssssSSkk....",
        "BBbbksssssssssssssssssssssssk...",
        "BBbbksSSSSSSSSSSSkkkSSSkkSSSSk..",
        "bbbbkSSSSSSSSSSSSSSkkSSSSkSSSk..",
        "bbbbkkkkkkkkkkkkkkkkkkkkkkkkk...",
    ]
    for dy, row in enumerate(hand):
        for x, ch in enumerate(row):
            if ch != '.':
                put(x, 24 + dy, ch)
    return ["".join(w.get((x, y), '.') for x in range(32)) for y in range(32)]


def main():
    bitmaps = os.path.join(HERE, 'bitmaps')
    icons = os.path.join(HERE, 'icons')
    os.makedirs(bitmaps, exist_ok=True)
    os.makedirs(icons, exist_ok=True)

    strip256 = strip(False)
    pal256 = palette_of(strip256, [MAGENTA])
    assert len(pal256) <= 256
    strip16 = strip(True)
    assert all(p in VGA16 for row in strip16 for p in row)
    outputs = {
        os.path.join(bitmaps, '129.bmp'): bmp(strip256, 8, pal256),
        os.path.join(bitmaps, '130.bmp'): bmp(strip16, 4, VGA16),
        os.path.join(bitmaps, '132.bmp'): bmp(arrow(True), 4, VGA16),
        os.path.join(bitmaps, '133.bmp'): bmp(arrow(False), 4, VGA16),
    }
    for size, rows in ((16, ICON16), (32, icon32())):
        assert len(rows) == size and all(len(r) == size for r in rows)
        outputs[os.path.join(icons, 'lanscry-%d.png' % size)] = png(render(rows, False))
        outputs[os.path.join(icons, 'lanscry-%d-4bit.png' % size)] = png(render(rows, True))
    # Larger sizes as whole multiples of a drawn size.
    for size, rows, times in ((48, ICON16, 3), (64, icon32(), 2), (128, icon32(), 4),
                              (256, icon32(), 8)):
        big = [row for row in (''.join(ch * times for ch in r) for r in rows)
               for _ in range(times)]
        assert len(big) == size and all(len(r) == size for r in big)
        outputs[os.path.join(icons, 'lanscry-%d.png' % size)] = png(render(big, False))
    for path, data in outputs.items():
        with open(path, 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
