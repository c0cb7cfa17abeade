#!/usr/bin/env python3
# Writes a valid all-black PNG of a large raster in few bytes, built byte by
# byte: every row of filter 0 and every byte 0, deflated at level 9.
#   large-raster-png.py OUT WIDTH HEIGHT KIND [ico]
# KIND: rgba (8-bit RGBA) or palette1 (one-bit palette of black and white).
# With "ico", the PNG is the one image of a window icon file (".ico").
# Prints the bytes written.
import struct
import sys
import zlib

out, width, height, kind = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
as_icon = len(sys.argv) > 5 and sys.argv[5] == "ico"


def chunk(kind_, data):
    body = kind_ + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


if kind == "rgba":
    depth, colour, row = 8, 6, 1 + 4 * width
elif kind == "palette1":
    depth, colour, row = 1, 3, 1 + (width + 7) // 8
else:
    sys.exit("unknown kind " + kind)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))
if colour == 3:
    png += chunk(b"PLTE", bytes([0, 0, 0, 255, 255, 255]))
packer = zlib.compressobj(9)
data = b""
zero_rows = bytes(row * 64)
left = height
while left > 0:
    n = min(left, 64)
    data += packer.compress(zero_rows[: row * n])
    left -= n
data += packer.flush()
png += chunk(b"IDAT", data) + chunk(b"IEND", b"")
if as_icon:
    # Directory: reserved, type 1 (icon), one image; the image's entry says
    # 256 x 256 (0 0), 32 bits, its size and its offset (22).
    png = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(png), 22) + png
with open(out, "wb") as f:
    f.write(png)
print(len(png))
