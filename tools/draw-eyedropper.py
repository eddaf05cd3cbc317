#!/usr/bin/env python3
"""Draws the eyedropper cursor of the colour dialogs and writes it as a cursor file.

The picture is the project's own: a pipette lying on the diagonal, its tip (the hot spot) at the bottom left, a
glass tube outlined in black, a black collar and a black rubber bulb at the top right. Each pixel is the average
of 4 x 4 samples, so the edges are smooth where the cursor is shown with alpha.

    python3 tools/draw-eyedropper.py skin/engine/resources/eyedropper.cur
"""
import math
import struct
import sys

SIZE = 32
HOT = (1, 30)  # the tip
AXIS = (1 / math.sqrt(2), -1 / math.sqrt(2))  # from the tip towards the bulb
LENGTH = 26.0  # along the axis, tip to the end of the bulb

# Parts along the axis: (start, end, radius at start, radius at end, filled black).
PARTS = [
    (0.0, 4.0, 0.3, 1.5, False),  # the tip
    (4.0, 16.0, 1.8, 1.8, False),  # the glass tube
    (16.0, 18.0, 3.3, 3.3, True),  # the collar
    (18.0, LENGTH, 2.4, 2.4, True),  # the bulb, its end rounded
]
OUTLINE = 1.0


def sample(px, py):
    """(inside the outline, black) at a point; (False, _) where the screen shows through."""
    dx, dy = px - (HOT[0] + 0.5), py - (HOT[1] + 0.5)
    t = dx * AXIS[0] + dy * AXIS[1]
    s = abs(dx * AXIS[1] - dy * AXIS[0])
    inner, nearest = None, float("inf")
    for start, end, r0, r1, black in PARTS:
        k = (min(max(t, start), end) - start) / (end - start)
        r = r0 + (r1 - r0) * k
        if end == LENGTH and t > end - r1:  # the bulb's round end
            d = math.hypot(s, t - (end - r1)) - r1
        else:
            d = max(s - r, start - t, t - end)
        if d <= 0 and inner is None:
            inner = black
        nearest = min(nearest, d)
    if inner is not None:
        return True, inner
    return nearest <= OUTLINE, True


def draw():
    """B G R A rows, top-down."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            covered = grey = 0
            for sy in range(4):
                for sx in range(4):
                    inside, black = sample(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
                    if inside:
                        covered += 1
                        grey += 0 if black else 255
            alpha = covered * 255 // 16
            g = grey // covered if covered else 0
            # Premultiplied like every 32-bit image the platform draws with its alpha.
            v = g * alpha // 255
            row.append((v, v, v, alpha))
        rows.append(row)
    return rows


def cursor_file(rows):
    """A one-image cursor file: 32-bit colour rows bottom-up, then the AND mask (set where nothing is drawn)."""
    colour = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask = b""
    for row in reversed(rows):
        bits = 0
        for x, p in enumerate(row):
            if p[3] < 128:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, HOT[0], HOT[1], len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rows = draw()
    with open(sys.argv[1], "wb") as f:
        f.write(cursor_file(rows))
    for row in rows:  # a look at the picture in the terminal
        print("".join(" " if p[3] < 128 else ("#" if p[0] < 128 else ".") for p in row))


if __name__ == "__main__":
    main()
