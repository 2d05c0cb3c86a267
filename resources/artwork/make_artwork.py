#!/usr/bin/env python3
"""Writes Vantrel's small binary artwork: the two logo strips (GIF; Qt can
write no GIF) and the failure sound (WAV). Run once from the repository root
after a change here; the results are committed:

    python3 resources/artwork/make_artwork.py

Standard library only. The logo is a feed symbol and the name in a
hand-drawn 5x7 pixel font on a horizontal gradient.
"""
import math
import struct
import wave
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

FONT = {
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
}

# Palette: 0..63 gradient (deep blue to teal), 64 white, 65 orange.
LEFT, RIGHT = (0x1B, 0x3A, 0x6B), (0x2A, 0x8C, 0x9E)
WHITE, ORANGE = 64, 65


def palette():
    colours = []
    for i in range(64):
        t = i / 63
        colours.append(tuple(round(a + (b - a) * t) for a, b in zip(LEFT, RIGHT)))
    colours.append((255, 255, 255))
    colours.append((0xF2, 0x8C, 0x28))
    colours += [(0, 0, 0)] * (128 - len(colours))
    return colours


def draw_logo(width, height):
    pixels = [[(x * 63) // (width - 1) for x in range(width)] for _ in range(height)]
    # Feed symbol: a dot and two quarter rings in a square as high as the strip.
    side = height - 4
    ox, oy = 4, 2
    for y in range(side):
        for x in range(side):
            # Distance from the square's lower-left corner.
            d = math.hypot(x + 0.5, side - y - 0.5) / side
            if d < 0.25 or 0.42 < d < 0.6 or 0.77 < d < 0.95:
                pixels[oy + y][ox + x] = ORANGE
    # The name, scaled to the strip's height.
    scale = max(1, (height - 4) // 8)
    text = "VANTREL"
    text_w = len(text) * 6 * scale - scale
    x0 = max(ox + side + 6, (width - text_w) // 2)
    y0 = (height - 7 * scale) // 2
    for n, ch in enumerate(text):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit != "1":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        x = x0 + n * 6 * scale + col * scale + dx
                        y = y0 + row * scale + dy
                        if 0 <= x < width and 0 <= y < height:
                            pixels[y][x] = WHITE
    return pixels


def lzw(indexes, min_code_size=7):
    """GIF LZW with a fixed code width: a clear code before the table would
    grow, so every code is min_code_size + 1 bits. Larger than real LZW, but
    short and valid."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width = min_code_size + 1
    # The decoder adds a table entry for every code after the first one that
    # follows a clear; stay well before the entry that would widen the codes.
    limit = (1 << width) - end - 2
    codes, used = [clear], 0
    for i in indexes:
        if used == limit:
            codes.append(clear)
            used = 0
        codes.append(i)
        used += 1
    codes.append(end)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return out


def write_gif(path, pixels):
    height, width = len(pixels), len(pixels[0])
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0xF6, 0, 0)  # global table, 128 entries
    for r, g, b in palette():
        data += bytes((r, g, b))
    data += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
    data.append(7)
    stream = lzw([p for row in pixels for p in row])
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\x00\x3B"
    path.write_bytes(bytes(data))


def write_failure_sound(path):
    """Two short falling tones, 16-bit mono at 22050 Hz, about 0.25 s."""
    rate = 22050
    frames = bytearray()
    for freq, length in ((660, 0.11), (440, 0.14)):
        n = int(rate * length)
        for i in range(n):
            envelope = min(1.0, i / 200, (n - i) / 600)
            value = int(9000 * envelope * math.sin(2 * math.pi * freq * i / rate))
            frames += struct.pack("<h", value)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    write_gif(ROOT / "frame" / "qy2.gif", draw_logo(320, 20))
    write_gif(ROOT / "frame" / "qy.gif", draw_logo(240, 33))
    write_failure_sound(ROOT / "sounds" / "failure.wav")
