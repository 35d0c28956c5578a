"""zorv-tool product load against hostile content.

Content served over http (--url) names local files: file:// addresses, the placeholder base
followed by "../" or "%2e%2E/", a configuration asset as a file:// address. A content folder
(--content) names a record id with "%2E%2e%2f". Each load is refused, and no process opens any
file of the folder the hostile addresses point at (watched with inotify while the tool runs).

Run: python3 test_hostile_content.py ZORV_TOOL SAMPLE_CONTENT_DIR
"""

import ctypes
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

TOOL = None
SAMPLES = None
PRODUCT = "70001"
PLACEHOLDER = "file:///samples/content/"

IN_ACCESS = 0x001
IN_OPEN = 0x020


class OpenWatch:
    """The names of files opened or read in one folder, by any process (inotify)."""

    def __init__(self, folder):
        self._libc = ctypes.CDLL(None, use_errno=True)
        self._fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if self._libc.inotify_add_watch(self._fd, os.fsencode(folder), IN_OPEN | IN_ACCESS) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")

    def opened(self):
        names = []
        try:
            data = os.read(self._fd, 65536)
        except BlockingIOError:
            return names
        offset = 0
        while offset < len(data):
            _, _, _, length = struct.unpack_from("iIII", data, offset)
            name = data[offset + 16: offset + 16 + length].rstrip(b"\0").decode()
            names.append(name)
            offset += 16 + length
        return names

    def close(self):
        os.close(self._fd)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    requests = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        QuietHandler.requests.append(self.path)
        super().do_GET()


class HostileContent(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zorv-hostile-")
        self.served = os.path.join(self.root, "served")
        self.outside = os.path.join(self.root, "outside")
        shutil.copytree(SAMPLES, self.served)
        os.mkdir(self.outside)
        # What a hostile address would read: a sound model, a configuration asset, a record.
        model = os.path.join(self.served, "products", PRODUCT, "models", "TUG1.kordl")
        shutil.copy(model, os.path.join(self.outside, "TUG1.kordl"))
        shutil.copy(os.path.join(self.served, "globaldata", "sku_performance_configs.json"),
                    os.path.join(self.outside, "sku_performance_configs.json"))
        shutil.copy(os.path.join(self.served, "products", PRODUCT, "misc", "TUG1.json"),
                    os.path.join(self.outside, "canary.json"))
        self.server = None
        # The watch sees an open (else every check below would pass unseen).
        watch = OpenWatch(self.outside)
        with open(os.path.join(self.outside, "canary.json"), "rb"):
            pass
        seen = watch.opened()
        watch.close()
        self.assertIn("canary.json", seen)

    def tearDown(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
        shutil.rmtree(self.root, ignore_errors=True)

    def serve(self):
        QuietHandler.requests = []
        handler = functools.partial(QuietHandler, directory=self.served)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def recipe_path(self):
        return os.path.join(self.served, "products", PRODUCT, "recipe.json")

    def edit_json(self, path, change):
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        change(doc)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(doc, f, indent=2)

    def set_model_url(self, url):
        def change(recipe):
            recipe["BuildingInstructions"][0]["Url"] = url
        self.edit_json(self.recipe_path(), change)

    def load(self, *args):
        watch = OpenWatch(self.outside)
        try:
            run = subprocess.run([TOOL, "product", "load", "--product", PRODUCT, "--json", *args],
                                 capture_output=True, text=True, timeout=240)
            return run, watch.opened()
        finally:
            watch.close()

    def test_content_over_http_names_no_local_file(self):
        outside = self.outside.lstrip("/")
        cases = [
            ("file address", "file://" + self.outside + "/TUG1.kordl"),
            ("placeholder and ../", PLACEHOLDER + "../../" + outside + "/TUG1.kordl"),
            ("placeholder and %2e%2E/", PLACEHOLDER + "%2e%2E/%2e%2E/" + outside + "/TUG1.kordl"),
        ]
        sound = self.serve()
        run, opened = self.load("--url", sound)
        self.assertEqual(run.returncode, 0, "the untouched content loads: " + run.stderr)
        with open(self.recipe_path(), encoding="utf-8") as f:
            original = f.read()
        for name, url in cases:
            with self.subTest(name):
                with open(self.recipe_path(), "w", encoding="utf-8") as f:
                    f.write(original)
                self.set_model_url(url)
                run, opened = self.load("--url", sound)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn("TUG1", run.stderr)
                self.assertEqual(opened, [], "files outside the content were opened")
                self.assertFalse(any("outside" in r for r in QuietHandler.requests), QuietHandler.requests)

    def test_a_configuration_over_http_names_no_local_asset(self):
        config = os.path.join(self.served, "configs", "zorv", "zorvcomponent", "android", "1", "en-us.json")

        def change(doc):
            for asset in doc["configuration"]["assets"]:
                if asset["name"] == "sku_performance_configs":
                    asset["url"] = "file://" + self.outside + "/sku_performance_configs.json"
        self.edit_json(config, change)
        run, opened = self.load("--url", self.serve())
        # The asset fails as an unreachable one does; the product itself still loads.
        self.assertEqual(opened, [], "files outside the content were opened: " + run.stderr)

    def test_a_content_folder_keeps_record_ids_inside(self):
        hostile = "%2E%2e%2f" * 4 + "outside%2fcanary"

        def change(recipe):
            recipe["BuildingInstructions"][0]["Id"] = hostile
        self.edit_json(self.recipe_path(), change)
        run, opened = self.load("--content", self.served)
        self.assertEqual(opened, [], "files outside the content folder were opened: " + run.stderr)

    def test_a_brick_placed_twice_is_counted_once(self):
        # TUG1's first brick placed again in the same step and in another instruction's step: the
        # sub-model still holds the 20 bricks its file lists.
        path = os.path.join(self.served, "products", PRODUCT, "models", "TUG1.kordl")
        with open(path, encoding="utf-8") as f:
            model = f.read()
        again = '<In brickRef="TUG1-b1" />'
        for step in ('<In brickRef="TUG1-b2" /></Step>', '<In brickRef="TUG1-b17" /></Step>'):
            self.assertIn(step, model)
            model = model.replace(step, again + step)
        with open(path, "w", encoding="utf-8") as f:
            f.write(model)
        run, _ = self.load("--content", self.served)
        self.assertEqual(run.returncode, 0, run.stderr)
        bricks = {sub["vxid"]: sub["bricks"] for sub in json.loads(run.stdout)["subModels"]}
        self.assertEqual(bricks, {"TUG1": 20, "DOCK1": 14, "CRATE1": 8, "CRANE1": 10})


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv[1])
    SAMPLES = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
