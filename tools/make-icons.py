#!/usr/bin/env python3
"""Draws Novenar's icon, a small 9 x 9 grid with a few filled cells, at every size it ships in.

One design, many outputs: 16-colour PNGs (16, 32, 48, 64, 128), an SVG, and a Windows .ico
in 32-bit colour with every size Windows asks for at 100 to 200 % scaling and in Explorer's
views (16 to 64 as bitmaps, 256 as a PNG). Standard library only.

    tools/make-icons.py ui/icons
"""
import os
import struct
import sys
import zlib

# The classic 16-colour palette; the icon uses a few of them.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, SILVER, GREY, RED, WHITE = 0, 4, 7, 8, 9, 15

# The filled cells: (row, col, colour). Navy for givens, one red digit gone wrong.
FILLED = [
    (0, 0, NAVY), (0, 4, NAVY), (1, 7, NAVY), (2, 2, NAVY), (3, 5, NAVY), (4, 1, NAVY),
    (4, 4, RED), (5, 8, NAVY), (6, 3, NAVY), (7, 6, NAVY), (8, 0, NAVY), (8, 8, NAVY),
]


def layout(size):
    """Where the grid's lines and cells fall at one size: (origin, cell, thin, thick)."""
    thick = max(1, size // 48)
    thin = max(1, size // 96)
    cell = (size - 2 - 4 * thick - 6 * thin) // 9
    if cell < 2:  # too small for lines between cells: boxes only
        thin = 0
        cell = (size - 2 - 4 * thick) // 9
    span = 9 * cell + 4 * thick + 6 * thin
    return (size - span) // 2, cell, thin, thick


def cell_starts(size):
    origin, cell, thin, thick = layout(size)
    starts, pos = [], origin + thick
    for i in range(9):
        starts.append(pos)
        pos += cell + (thick if i % 3 == 2 else thin)
    return starts


def draw(size):
    origin, cell, thin, thick = layout(size)
    span = 9 * cell + 4 * thick + 6 * thin
    pixels = [[WHITE] * size for _ in range(size)]

    def fill(x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                pixels[yy][xx] = colour

    fill(origin, origin, span, span, BLACK if thin == 0 else SILVER)
    starts = cell_starts(size)
    for r in range(9):
        for c in range(9):
            fill(starts[c], starts[r], cell, cell, WHITE)
    inset = cell // 5
    for r, c, colour in FILLED:
        fill(starts[c] + inset, starts[r] + inset, cell - 2 * inset, cell - 2 * inset, colour)
    # Box lines over the thin ones, so the 3 x 3 boxes read at a glance.
    for k in range(4):
        at = origin + k * (3 * cell + 2 * thin + thick)
        fill(at, origin, thick, span, BLACK)
        fill(origin, at, span, thick, BLACK)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(
        b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2)) for row in pixels)

    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
            + png_chunk(b"PLTE", bytes(v for rgb in PALETTE for v in rgb))
            + png_chunk(b"IDAT", zlib.compress(raw, 9))
            + png_chunk(b"IEND", b""))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_rgba(pixels):
    """A 32-bit (RGBA) PNG of the picture, every pixel opaque."""
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for index in row for v in PALETTE[index] + (255,)) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(raw, 9))
            + png_chunk(b"IEND", b""))


ICO_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def ico(pictures):
    """A .ico in 32-bit colour: bitmaps bottom row first with an all-opaque mask, a PNG from 256 up."""
    entries, images = [], []
    for pixels in pictures:
        size = len(pixels)
        if size >= 256:
            images.append(png_rgba(pixels))
        else:
            xor = b"".join(bytes(v for index in row for v in PALETTE[index][::-1] + (255,))
                           for row in reversed(pixels))
            mask = b"\0" * (((size + 31) // 32) * 4 * size)
            header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
            images.append(header + xor + mask)
        entries.append((size % 256, len(images[-1])))  # 0 stands for 256
    offset = 6 + 16 * len(pictures)
    out = struct.pack("<HHH", 0, 1, len(pictures))
    for size, length in entries:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, length, offset)
        offset += length
    return out + b"".join(images)


def svg():
    size = 128
    origin, cell, thin, thick = layout(size)
    span = 9 * cell + 4 * thick + 6 * thin
    hexes = ["#%02x%02x%02x" % rgb for rgb in PALETTE]
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">',
             f'<rect width="{size}" height="{size}" fill="{hexes[WHITE]}"/>',
             f'<rect x="{origin}" y="{origin}" width="{span}" height="{span}" fill="{hexes[SILVER]}"/>']
    starts = cell_starts(size)
    for r in range(9):
        for c in range(9):
            parts.append(f'<rect x="{starts[c]}" y="{starts[r]}" width="{cell}" height="{cell}" fill="{hexes[WHITE]}"/>')
    inset = cell // 5
    for r, c, colour in FILLED:
        parts.append(f'<rect x="{starts[c] + inset}" y="{starts[r] + inset}" width="{cell - 2 * inset}" '
                     f'height="{cell - 2 * inset}" fill="{hexes[colour]}"/>')
    for k in range(4):
        at = origin + k * (3 * cell + 2 * thin + thick)
        parts.append(f'<rect x="{at}" y="{origin}" width="{thick}" height="{span}" fill="{hexes[BLACK]}"/>')
        parts.append(f'<rect x="{origin}" y="{at}" width="{span}" height="{thick}" fill="{hexes[BLACK]}"/>')
    parts.append("</svg>\n")
    return "\n".join(parts)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for size in (16, 32, 48, 64, 128):
        with open(os.path.join(folder, f"novenar-{size}.png"), "wb") as f:
            f.write(png(draw(size)))
    with open(os.path.join(folder, "novenar.svg"), "w") as f:
        f.write(svg())
    with open(os.path.join(folder, "novenar.ico"), "wb") as f:
        f.write(ico([draw(size) for size in ICO_SIZES]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ui/icons")
