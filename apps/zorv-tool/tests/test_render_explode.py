"""zorv-tool render of a step with an exploded view: CRANE1's click step (step 6 as the render counts
steps) shows the tile lifted off with its red explosion arrow, and matches the stored picture. The
same step through the main scene camera and its sun (--tier) renders and tears down cleanly (the
sanitizer build catches a scene freed twice). Exits 77 (skipped) without a GL device.

usage: test_render_explode.py ZORV_TOOL CONTENT_DIR GOLDEN_DIR [--update]
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "zorv-host", "tests"))
from test_capture import read_png  # noqa: E402


def render(tool, content, step, out, extra=(), size="800x600"):
    return subprocess.run([tool, "render", "--product", "70001", "--sub-model", "CRANE1", "--content", content,
                           "--step", str(step), "--size", size, "--out", out, *extra],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)


def arrow_pixels(rows):
    """Pixels of the arrows' red (194, 0, 18), unlit."""
    n = 0
    for row in rows:
        for x in range(0, len(row), 4):
            if abs(row[x] - 194) <= 8 and row[x + 1] <= 8 and abs(row[x + 2] - 18) <= 8:
                n += 1
    return n


def main():
    tool, content, golden_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    update = "--update" in sys.argv[4:]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        exploded, plain = os.path.join(tmp, "exploded.png"), os.path.join(tmp, "plain.png")
        r = render(tool, content, 6, exploded)
        if r.returncode != 0 and ("GL" in r.stderr or "EGL" in r.stderr):
            print("skipped: no GL device\n" + r.stderr[-2000:])
            return 77
        if r.returncode != 0 or "step 6 of 9" not in r.stdout:
            failures.append("render step 6: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr[-2000:]))
        r = render(tool, content, 5, plain)
        if r.returncode != 0:
            failures.append("render step 5: exit %d\n%s" % (r.returncode, r.stderr[-2000:]))
        r = render(tool, content, 6, os.path.join(tmp, "tier.png"), ["--tier", "Low"], "64x48")
        if r.returncode != 0 or "step 6 of 9" not in r.stdout:
            failures.append("render step 6 --tier Low: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr[-2000:]))
        if failures:
            for f in failures:
                print("FAIL: " + f)
            return 1
        w, h, rows = read_png(exploded)
        # The arrow is drawn on the exploded step; the step before has no explode and no arrow.
        if arrow_pixels(rows) < 20:
            failures.append("step 6 shows %d arrow pixels" % arrow_pixels(rows))
        if arrow_pixels(read_png(plain)[2]) != 0:
            failures.append("step 5 shows arrow pixels")
        golden = os.path.join(golden_dir, "crane1_step6_exploded.png")
        if update:
            shutil.copyfile(exploded, golden)
        gw, gh, grows = read_png(golden)
        if (w, h) != (gw, gh):
            failures.append("the picture is %dx%d, the stored one %dx%d" % (w, h, gw, gh))
        else:
            off = sum(1 for y in range(h) for x in range(0, w * 4, 4)
                      if max(abs(rows[y][x + i] - grows[y][x + i]) for i in range(3)) > 24)
            if off > w * h // 100:
                failures.append("%d pixels differ from %s" % (off, golden))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
