"""Screenshots compared by layout: both pictures shrunk to a small grid of average colours, then the
cells compared one by one, so antialiasing, font hinting and the browser's scaling do not count but a
panel, a button or a bar in another place does.

    a, b = read_png(path_or_bytes), read_png(other)
    diff = compare(a, b)        # {"mean": average difference 0..255, "bad": share of cells off by > 48}

Reads the 8-bit, non-interlaced PNGs that SDL_image and Chromium write (grey, RGB, RGBA); anything else
raises ValueError."""
import struct
import zlib


def read_png(source):
    data = source if isinstance(source, (bytes, bytearray)) else open(source, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return {"width": width, "height": height, "channels": channels, "rows": rows}


def grid(image, cols=27, rows=48):
    """The image as rows x cols cells of average RGB (alpha ignored, grey as RGB)."""
    w, h, ch = image["width"], image["height"], image["channels"]
    cells = []
    for gy in range(rows):
        y0, y1 = gy * h // rows, max(gy * h // rows + 1, (gy + 1) * h // rows)
        line = []
        for gx in range(cols):
            x0, x1 = gx * w // cols, max(gx * w // cols + 1, (gx + 1) * w // cols)
            total, n = [0, 0, 0], 0
            for y in range(y0, y1, max(1, (y1 - y0) // 8)):
                row = image["rows"][y]
                for x in range(x0, x1, max(1, (x1 - x0) // 8)):
                    px = row[x * ch:x * ch + ch]
                    rgb = (px[0], px[0], px[0]) if ch < 3 else px[:3]
                    for k in range(3):
                        total[k] += rgb[k]
                    n += 1
            line.append(tuple(t / n for t in total))
        cells.append(line)
    return cells


def compare(a, b, cols=27, rows=48, far=48):
    ga, gb = grid(a, cols, rows), grid(b, cols, rows)
    diffs = [max(abs(p - q) for p, q in zip(ca, cb)) for ra, rb in zip(ga, gb) for ca, cb in zip(ra, rb)]
    return {"mean": sum(diffs) / len(diffs), "bad": sum(d > far for d in diffs) / len(diffs)}

