#!/usr/bin/env python3
"""Finds the pixels of one colour in a rectangle of a screen dump (xwd -root).

Prints "count N box X0 Y0 X1 Y1" (the box is "none" when N is 0), in screen
coordinates. A pixel matches when each channel is within TOLERANCE of the
colour. Only true-colour dumps of 24 or 32 bits per pixel are read. Usage: screen_colour.py FILE X Y WIDTH HEIGHT RED GREEN BLUE TOLERANCE
"""
import struct
import sys


def mask_shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def main():
    path = sys.argv[1]
    x, y, width, height, red, green, blue, tolerance = (int(a) for a in sys.argv[2:10])
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size = fields[0]
    image_width, image_height = fields[4], fields[5]
    byte_order = fields[7]  # 0: least significant byte first
    bits_per_pixel, bytes_per_line = fields[11], fields[12]
    masks = fields[14:17]
    colour_count = fields[19]
    if bits_per_pixel not in (24, 32):
        sys.exit(f"screen_colour: {bits_per_pixel} bits per pixel are not read")
    size = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    start = header_size + 12 * colour_count
    shifts = [mask_shift(m) for m in masks]

    count = 0
    box = None
    for row in range(max(0, y), min(image_height, y + height)):
        line = start + row * bytes_per_line
        for column in range(max(0, x), min(image_width, x + width)):
            at = line + size * column
            value = int.from_bytes(data[at:at + size], order)
            r, g, b = ((value & m) >> s for m, s in zip(masks, shifts))
            if (abs(r - red) <= tolerance and abs(g - green) <= tolerance
                    and abs(b - blue) <= tolerance):
                count += 1
                if box is None:
                    box = [column, row, column, row]
                else:
                    box = [min(box[0], column), min(box[1], row),
                           max(box[2], column), max(box[3], row)]
    where = " ".join(map(str, box)) if box else "none"
    print(f"count {count} box {where}")


main()
