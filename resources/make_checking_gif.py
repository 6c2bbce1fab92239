#!/usr/bin/env python3
"""Draws the check dialog's animation (37 x 37, 12 frames, looping) and
writes it as animations/checking.gif. Standard library only; run it again
after changing the drawing."""
import math
import os
import struct

W = H = 37
FRAMES = 12
# palette: 0 background, 1 outline, 2 paper, 3 blue, 4 light blue, 5 green
PALETTE = [(236, 233, 216), (60, 60, 90), (255, 250, 220), (30, 80, 200),
           (170, 195, 240), (0, 150, 0), (255, 255, 255), (0, 0, 0)]


def frame(n):
    px = [[0] * W for _ in range(H)]
    # envelope
    x0, y0, x1, y1 = 4, 9, 32, 28
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px[y][x] = 1 if x in (x0, x1) or y in (y0, y1) else 2
    for x in range(x0, x1 + 1):
        t = (x - x0) / (x1 - x0)
        y = int(round(y0 + (1 - abs(2 * t - 1)) * 10))
        px[y][x] = 1
    # a dot running round the envelope, with a fading tail
    cx, cy, r = 18, 18, 15
    for k in range(4):
        a = 2 * math.pi * (n - k * 0.6) / FRAMES
        dx, dy = cx + r * math.cos(a), cy + r * math.sin(a)
        colour = 3 if k == 0 else 4
        rad = 2.6 - 0.5 * k
        for y in range(H):
            for x in range(W):
                if (x - dx) ** 2 + (y - dy) ** 2 <= rad * rad:
                    px[y][x] = colour
    return px


def lzw(indices, min_code=3):
    clear, end = 1 << min_code, (1 << min_code) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {bytes([i]): i for i in range(clear)}
    size, nxt = min_code + 1, end + 1
    emit(clear, size)
    w = b""
    for i in indices:
        wc = w + bytes([i])
        if wc in table:
            w = wc
            continue
        emit(table[w], size)
        if nxt < 4096:
            table[wc] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {bytes([j]): j for j in range(clear)}
            size, nxt = min_code + 1, end + 1
        w = bytes([i])
    if w:
        emit(table[w], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def main():
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", W, H, 0xF2, 0, 0)  # global table of 8 colours
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for n in range(FRAMES):
        data += b"\x21\xF9\x04\x00" + struct.pack("<H", 8) + b"\x00\x00"  # 80 ms
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0)
        pixels = [c for row in frame(n) for c in row]
        packed = lzw(pixels)
        data += b"\x03"
        for i in range(0, len(packed), 255):
            chunk = packed[i:i + 255]
            data += bytes([len(chunk)]) + chunk
        data += b"\x00"
    data += b"\x3B"
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "animations", "checking.gif"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
