"""zorv-host --capture: the screen as drawn (cameras, then the overlay UI) is written at the times
asked for, opaque as a display shows it, and the first screen of product 70001 matches the stored
picture. Bad --capture values
are refused with a message. Exits 77 (skipped) without a GL device.

usage: test_capture.py ZORV_HOST GOLDEN_DIR [--update]
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + " is no PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG format"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if channels == 4 else bytes(
            v for j in range(width) for v in line[j * 3:j * 3 + 3] + b"\xff"))
        prev = line
    return width, height, rows


def run(host, *args):
    return subprocess.run([host, "--experience", "vanilla", "--product", "70001", "--fixed-step", "16.6667", *args],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)


def main():
    host, golden_dir = sys.argv[1], sys.argv[2]
    update = "--update" in sys.argv[3:]
    failures = []
    for bad in ["2", ":x.png", "2:", "soon:x.png", "-1:x.png"]:
        r = subprocess.run([host, "--capture", bad], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=60)
        if r.returncode != 2 or "--capture" not in r.stderr:
            failures.append("--capture %r: exit %d, %r" % (bad, r.returncode, r.stderr[:200]))

    with tempfile.TemporaryDirectory() as tmp:
        first, later = os.path.join(tmp, "first.png"), os.path.join(tmp, "later.png")
        r = run(host, "--capture", "3:" + later, "--capture", "1:" + first)
        if "drawing on" not in r.stderr:
            print("skipped: no GL device\n" + r.stderr[-2000:])
            return 77
        if r.returncode != 0:
            failures.append("capture run: exit %d\n%s" % (r.returncode, r.stderr[-2000:]))
        for path, at in ((first, "1 s"), (later, "3")):
            if not os.path.isfile(path):
                failures.append("no capture " + path)
            elif "captured 1920x1080 at " + at not in r.stderr:
                failures.append("no capture report for " + path + "\n" + r.stderr[-1000:])
        golden = os.path.join(golden_dir, "first_screen_70001.png")
        if os.path.isfile(first):
            if update:
                with open(first, "rb") as src, open(golden, "wb") as dst:
                    dst.write(src.read())
            w, h, rows = read_png(first)
            gw, gh, grows = read_png(golden)
            # The screen is opaque, so is its picture (the cameras clear to colours of alpha 0).
            for path in (first, later):
                if os.path.isfile(path):
                    _, _, crows = read_png(path)
                    if any(row[x] != 255 for row in crows[::8] for x in range(3, len(row), 32)):
                        failures.append(path + " has pixels that are not opaque")
            if (w, h) != (gw, gh):
                failures.append("first screen is %dx%d, the stored one %dx%d" % (w, h, gw, gh))
            else:
                off = 0
                for y in range(0, h, 4):  # every fourth row and column
                    a, b = rows[y], grows[y]
                    for x in range(0, w * 4, 16):
                        if max(abs(a[x] - b[x]), abs(a[x + 1] - b[x + 1]), abs(a[x + 2] - b[x + 2])) > 24:
                            off += 1
                if off > (w // 4) * (h // 4) // 100:
                    failures.append("first screen: %d sampled pixels differ from %s" % (off, golden))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
