"""zorv-tool render of a step whose view turns the model. The model stays where it is and the step's
camera turns round it (its boxes are the turned model's, moved back by the turn), so the picture
shows the bricks turned and framed as the unturned step's are: in the middle of the picture, none
cut by its edge, and the picture is not the unturned step's. A copy of the sample content gets CRATE1's step 4 turned by a quarter about x
or about z, with its camera boxes as they lie once turned. Exits 77 (skipped) without a GL device.

usage: test_render_turned.py ZORV_TOOL CONTENT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "zorv-host", "tests"))
from test_capture import read_png  # noqa: E402

STEP = ('<Step uuid="CRATE1-s4" name="4" preferredFitting="visible" inBricksFitting="-0.8,1.6,-0.8,0.8,2.09,0.8" '
        'visibleFitting="-0.8,0,-1.2,0.8,2.09,1.2"')
IN_BRICKS, VISIBLE = (-0.8, 1.6, -0.8, 0.8, 2.09, 0.8), (-0.8, 0, -1.2, 0.8, 2.09, 1.2)

# (name, the step's rotation, where a box of the unturned model lies once turned, in the file's axes)
TURNS = [
    ("x", "90,0,0", lambda b: (b[0], -b[5], b[1], b[3], -b[2], b[4])),
    ("z", "0,0,90", lambda b: (-b[4], b[0], b[2], -b[1], b[3], b[5])),
]


def box_text(box):
    return ",".join("%g" % v for v in box)


def turned_content(content, folder, rotation, turn):
    shutil.copytree(content, folder)
    path = os.path.join(folder, "products", "70001", "models", "CRATE1.kordl")
    with open(path) as f:
        text = f.read()
    assert STEP in text, "CRATE1's step 4 changed: update the fixture"
    step = ('<Step uuid="CRATE1-s4" name="4" preferredFitting="visible" inBricksFitting="%s" visibleFitting="%s" '
            'rotation="%s" pivot="0,0,0"' % (box_text(turn(IN_BRICKS)), box_text(turn(VISIBLE)), rotation))
    with open(path, "w") as f:
        f.write(text.replace(STEP, step))


def render(tool, content, out):
    return subprocess.run([tool, "render", "--product", "70001", "--sub-model", "CRATE1", "--content", content,
                           "--step", "4", "--size", "320x240", "--out", out],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)


def drawn_box(rows):
    """(left, top, right, bottom) of the pixels that differ from the top-left corner's, or None."""
    background = rows[0][0:3]
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x in range(0, len(row), 4):
            if max(abs(row[x + i] - background[i]) for i in range(3)) > 12:
                xs.append(x // 4)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def main():
    tool, content = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        unturned = os.path.join(tmp, "unturned.png")
        r = render(tool, content, unturned)
        if r.returncode != 0 and ("GL" in r.stderr or "EGL" in r.stderr):
            print("skipped: no GL device\n" + r.stderr[-2000:])
            return 77
        if r.returncode != 0:
            print("FAIL: render of the unturned step: exit %d\n%s" % (r.returncode, r.stderr[-2000:]))
            return 1
        unturned_rows = read_png(unturned)[2]
        for name, rotation, turn in TURNS:
            folder, out = os.path.join(tmp, "content-" + name), os.path.join(tmp, "turned-%s.png" % name)
            turned_content(content, folder, rotation, turn)
            r = render(tool, folder, out)
            if r.returncode != 0 or "step 4 of 8" not in r.stdout:
                failures.append("turn about %s: exit %d\n%s%s" % (name, r.returncode, r.stdout, r.stderr[-2000:]))
                continue
            w, h, rows = read_png(out)
            box = drawn_box(rows)
            if box is None:
                failures.append("turn about %s: no brick drawn" % name)
            elif box[0] <= 0 or box[1] <= 0 or box[2] >= w - 1 or box[3] >= h - 1:
                failures.append("turn about %s: the bricks at %s are cut by the %dx%d picture's edge" %
                                (name, box, w, h))
            elif abs(box[0] + box[2] - w) > 0.16 * w or abs(box[1] + box[3] - h) > 0.16 * h:
                # The step camera centres its box; boxes left unturned put the bricks a fifth of the
                # picture off its middle.
                failures.append("turn about %s: the bricks at %s are off the middle of the %dx%d picture" %
                                (name, box, w, h))
            if rows == unturned_rows:
                failures.append("turn about %s: the picture is the unturned step's" % name)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
