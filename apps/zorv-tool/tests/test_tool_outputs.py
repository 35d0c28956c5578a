"""zorv-tool's outputs and the values of its options.

A command whose output goes nowhere (a full disk, here /dev/full) fails with status 1 and says
so on standard error; the same command into a file succeeds and writes its whole text. An output
file named at a device is written into, never replaced by a regular file. An option value that
is not what the option takes is a usage error, and nothing is done with it. A content folder is
read whatever its name holds ('#', '?', '%'). "--help" or "-h" among a command's words prints its
usage on standard output with status 0 and does nothing else. A render whose pipeline asset is
unfit (a camera kind without passes, a value of the wrong type) fails and names the fault. A
product that cannot be loaded fails the timeline, play and render commands with the popup a launch
would show and the download that failed. A render on a device profile draws at the tier the
product would pick for that device, or refuses a device the product would not run on.

Run: python3 test_tool_outputs.py ZORV_TOOL INSTRUCTION_FILE
"""

import array
import fcntl
import json
import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import zipfile

TOOL = None
FILE = None
RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "resources")
SAMPLE_MODEL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "samples", "content",
                            "products", "70001", "models", "CRATE1.kordl")


class OutputFailure(unittest.TestCase):
    COMMANDS = [
        ["model", "dump"],
        ["model", "dump", "--json"],
        ["model", "flow"],
    ]

    def run_into(self, command, out):
        return subprocess.run([TOOL, *command, FILE], stdout=out, stderr=subprocess.PIPE, timeout=120)

    def test_a_full_output_is_a_failure(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        for command in self.COMMANDS:
            with self.subTest(command=" ".join(command)):
                with open("/dev/full", "wb") as full:
                    result = self.run_into(command, full)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"cannot write the output: No space left on device", result.stderr)
                self.assertEqual(result.stderr.count(b"cannot write the output"), 1)

    def test_the_same_command_into_a_file_succeeds(self):
        for command in self.COMMANDS:
            with self.subTest(command=" ".join(command)):
                with tempfile.TemporaryFile() as out:
                    result = self.run_into(command, out)
                    out.seek(0)
                    text = out.read()
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(text.endswith(b"\n"))
                if "--json" in command:
                    self.assertTrue(text.startswith(b"{\n") and text.endswith(b"}\n"))


class Work(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def tool(self, *args):
        return subprocess.run([TOOL, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)

    def tool_at_home(self, name, *args):
        """The tool run with a home folder of its own (a new one named `name`), so nothing a run
        keeps there reaches another."""
        home = self.path(name)
        os.mkdir(home)
        return subprocess.run([TOOL, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                              env={**os.environ, "HOME": home})

    def cache_with(self, keys):
        value = self.path("value.txt")
        with open(value, "w") as f:
            f.write("hello\n")
        cache = self.path("cache")
        for key in keys:
            self.assertEqual(self.tool("cache", "put", key, value, "--dir", cache).returncode, 0)
        return cache

    def cache_keys(self, cache):
        result = self.tool("cache", "ls", "--dir", cache)
        self.assertEqual(result.returncode, 0, result.stderr)
        return [line.split(b"\t")[0].decode() for line in result.stdout.splitlines()]


class OutputIntoDevices(Work):
    def device(self, name, minor):
        node = self.path(name)
        try:
            os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, minor))
        except PermissionError:
            self.skipTest("no permission to make a device node")
        return node

    def test_a_device_named_as_output_is_written_into(self):
        cache = self.cache_with(["k"])
        # (the command, OUT where the output goes; the device: 3 is "null", 7 is "full"; the status)
        bundle = ["bundle", "brick", "3001", "1", "1", "1", "OUT"]
        get = ["cache", "get", "k", "OUT", "--dir", cache]
        cases = [(bundle, 3, 0), (bundle, 7, 1), (get, 3, 0), (get, 7, 1)]
        for words, minor, status in cases:
            with self.subTest(command=" ".join(words[:2]), device=minor):
                node = self.device("out-%d" % minor, minor)
                result = self.tool(*[node if w == "OUT" else w for w in words])
                self.assertEqual(result.returncode, status, result.stderr)
                if status:
                    self.assertIn(b"No space left on device", result.stderr)
                self.assertTrue(stat.S_ISCHR(os.lstat(node).st_mode), "the device was replaced")
                os.remove(node)


class Arguments(Work):
    def test_a_capacity_that_is_not_a_number_of_bytes_evicts_nothing(self):
        cache = self.cache_with(["a", "b", "c", "d"])
        value = self.path("value.txt")
        for capacity in ["10k", "5x", "-1", " 5", "", "0"]:
            with self.subTest(capacity=capacity):
                result = self.tool("cache", "put", "e", value, "--dir", cache, "--capacity", capacity)
                self.assertEqual(result.returncode, 2)
                self.assertIn(b"--capacity needs a number of bytes", result.stderr)
                self.assertEqual(self.cache_keys(cache), ["a", "b", "c", "d"])

    def test_a_cache_option_without_its_value_is_no_file_name(self):
        # "--dir" or "--capacity" left last was taken as the FILE of get (written) or put (read).
        cache = self.cache_with(["a"])
        work = self.path("work")
        os.mkdir(work)
        for words in [["get", "a", "--dir", cache, "--capacity"], ["get", "a", "--dir", cache, "--dir"],
                      ["put", "b", "--dir", cache, "--capacity"], ["rm", "--dir", cache, "--dir"]]:
            with self.subTest(words=words):
                result = subprocess.run([TOOL, "cache", *words], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        timeout=120, cwd=work)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(words[-1].encode() + b" needs a", result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(os.listdir(work), [])
                self.assertEqual(self.cache_keys(cache), ["a"])

    def test_an_output_in_a_missing_folder_is_named(self):
        out = self.path(os.path.join("missing", "out.png"))
        product = ["--product", "70001", "--sub-model", "CRATE1"]
        render = ["render", *product, "--size", "16x16", "--out", out]
        cache = self.cache_with(["a"])
        for words in [render, [*render, "--free-camera"], [*render, "--visualizer"],
                      ["snapshot", *product, "--step", "1", "--size", "16x16", "--out", out],
                      ["cache", "get", "a", out, "--dir", cache], ["bundle", "brick", "3001", "2", "4", "3", out]]:
            with self.subTest(command=" ".join(word for word in words if word != out)):
                result = self.tool(*words)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(os.path.join("missing", "out").encode(), result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(self.path("missing")))

    def test_sample_content_options_need_their_values(self):
        out = self.path("samples")
        for args in [["--out", out, "--large"], ["--out", out, "--large", "12x"], ["--out", out, "--wall", "-1"],
                     ["--out", out, "--large", "1000001"], ["--out", out, "--wall", "2147483647"]]:
            with self.subTest(args=" ".join(args[2:])):
                result = self.tool("samples", "write", *args)
                self.assertEqual(result.returncode, 1)
                self.assertFalse(os.path.exists(out))

    def test_an_empty_output_folder_is_no_folder(self):
        work = self.path("work")
        os.mkdir(work)
        for command, status in [(["samples", "write"], 1), (["resources", "write"], 2)]:
            with self.subTest(command=" ".join(command)):
                result = subprocess.run([TOOL, *command, "--out", ""], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=work, timeout=120)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(os.listdir(work), [])

    def test_inputs_that_are_not_there_are_named(self):
        garbage = self.path("garbage.json")
        with open(garbage, "wb") as f:
            f.write(b"\x00\x01 not json")
        scene = ["scene", "build", "--product", "70001", "--sub-model", "CRATE1", "--resources"]
        render = ["render", "--product", "70001", "--sub-model", "CRATE1", "--size", "8x8", "--out",
                  self.path("step.png"), "--device"]
        generate = ["model", "generate", SAMPLE_MODEL, "--out", self.path("generated")]
        cases = [
            # Without its resources the scene was built without the bricks' common parts, status 0.
            (scene + [self.path("missing")], 2, b"missing: no such resources folder"),
            (scene + [garbage], 2, b"garbage.json: no such resources folder"),
            (render + [garbage], 1, b"device profile " + garbage.encode() + b": "),
            # The same for the generated tree (no picture asks for no pipeline asset), status 0.
            (generate + ["--no-picture", "--resources", self.path("missing")], 2,
             b"missing: no such resources folder"),
            (generate + ["--resources", garbage], 2, b"garbage.json: no such resources folder"),
        ]
        for words, status, message in cases:
            with self.subTest(command=" ".join(words[:2]), value=os.path.basename(words[-1])):
                result = self.tool(*words)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(self.path("step.png")))
                self.assertFalse(os.path.exists(self.path("generated")))

    def test_a_value_an_option_does_not_take_is_named(self):
        out = self.path("out.png")
        product = ["--product", "70001", "--sub-model", "CRATE1"]
        commands = {
            "render": ["render", *product, "--out", out],
            "snapshot": ["snapshot", *product, "--step", "1", "--out", out],
            "play": ["play", *product, "--script", "next"],
            "timeline": ["timeline", *product],
            "model generate": ["model", "generate", FILE, "--out", self.path("generated")],
        }
        cases = [(name, "--size", size) for name in commands for size in ["0x0", "1e99x8", "8x", "nanx8"]]
        commands["scene build"] = ["scene", "build", *product]
        cases += [("render", "--step", "-3"), ("snapshot", "--step", "2abc"), ("render", "--tier", "Bogus"),
                  ("timeline", "--padding", "1,2,3"), ("timeline", "--padding", "nan,0,0,0"),
                  ("timeline", "--padding", " 5,0,0,0"), ("timeline", "--padding", "0,+5,0,0"),
                  ("timeline", "--padding", "0,0,0x10,0")]
        cases += [(name, option, value) for name in ["render", "snapshot", "play", "timeline", "scene build"]
                  for option, value in [("--product", "../70001"), ("--sub-model", "CRATE1/x")]]
        for name, option, value in cases:
            words = commands[name]
            if option in words:
                words = words[:words.index(option)] + words[words.index(option) + 2:]
            with self.subTest(command=name, option=option, value=value):
                result = self.tool(*words, option, value)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(("%s takes " % option).encode(), result.stderr)
                self.assertIn(("not '%s'" % value).encode(), result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(out) or os.path.exists(self.path("generated")))

    def test_an_empty_folder_is_none_given(self):
        # An empty --content or --resources read the sample content or resources in its place and
        # succeeded; an empty --size or --padding was the default.
        out = self.path("out.png")
        product = ["--product", "70001", "--sub-model", "CRATE1"]
        commands = {
            "render": ["render", *product, "--size", "8x8", "--out", out],
            "snapshot": ["snapshot", *product, "--step", "1", "--out", out],
            "play": ["play", *product, "--script", "next"],
            "timeline": ["timeline", *product],
            "scene build": ["scene", "build", *product],
            "model generate": ["model", "generate", FILE, "--out", self.path("generated"), "--no-picture"],
        }
        cases = [(name, "--content") for name in commands]
        cases += [(name, "--resources") for name in ["render", "snapshot", "scene build", "model generate"]]
        cases += [("render", "--size"), ("render", "--tier"), ("render", "--device"), ("timeline", "--size"),
                  ("timeline", "--padding"), ("play", "--size")]
        for name, option in cases:
            with self.subTest(command=name, option=option):
                # What an earlier case wrote is not this case's.
                shutil.rmtree(self.path("generated"), ignore_errors=True)
                if os.path.exists(out):
                    os.remove(out)
                result = self.tool(*commands[name], option, "")
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"usage", result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(out) or os.path.exists(self.path("generated")))

    def test_a_brick_bundle_takes_sizes_from_one_to_64(self):
        out = self.path("brick.zip")
        for sizes in [["1000", "1000", "1"], ["abc", "1", "1"], ["0", "2", "1"], ["2", "4", "65"]]:
            with self.subTest(sizes=" ".join(sizes)):
                result = self.tool("bundle", "brick", "3001", *sizes, out)
                self.assertEqual(result.returncode, 2)
                self.assertIn(b"whole numbers from 1 to 64", result.stderr)
                self.assertFalse(os.path.exists(out))
        self.assertEqual(self.tool("bundle", "brick", "3001", "64", "64", "1", out).returncode, 0)

    def test_a_bundle_to_list_is_a_file(self):
        # /dev/zero never ends (read whole, it took 16 GB before the allocation failed) and a FIFO
        # without a writer never starts: both are refused at once. The run's memory is capped so
        # that a read past the refusal fails here and not on the machine: by its address space, or
        # under AddressSanitizer (which reserves terabytes of shadow at start) by its resident size.
        fifo = self.path("bundle.fifo")
        os.mkfifo(fifo)
        sanitized = b"libasan" in subprocess.run(["ldd", TOOL], stdout=subprocess.PIPE).stdout
        env = dict(os.environ)
        if sanitized:
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "hard_rss_limit_mb=1024"]))
        cap = None if sanitized else lambda: resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
        for path in ["/dev/zero", fifo]:
            with self.subTest(path=path):
                result = subprocess.run([TOOL, "bundle", "list", path], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=30, preexec_fn=cap, env=env)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, b"zorv-tool bundle: " + path.encode() + b": not a bundle file\n")
                self.assertEqual(result.stdout, b"")
        brick = self.path("brick.zip")
        self.assertEqual(self.tool("bundle", "brick", "3001", "2", "4", "3", brick).returncode, 0)
        listed = self.tool("bundle", "list", brick)
        self.assertEqual((listed.returncode, listed.stdout), (0, b"geometry\t3001\tgeometry/3001.glb\n"))

    def test_a_value_to_store_is_a_file(self):
        # /dev/zero never ends (stored, it filled the disk at about 700 MB a second and left the
        # partial file behind when stopped) and a FIFO without a writer never starts: both are
        # refused at once and the cache folder is left as it was. The run's files are capped so
        # that a store past the refusal fails here and not on the machine. Standard input is "-".
        cache = self.cache_with(["a"])
        before = sorted(os.listdir(cache))
        fifo = self.path("value.fifo")
        os.mkfifo(fifo)
        cap = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 26, 1 << 26))
        for path in ["/dev/zero", fifo]:
            with self.subTest(path=path):
                result = subprocess.run([TOOL, "cache", "put", "b", path, "--dir", cache], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=10, preexec_fn=cap)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, b"zorv-tool cache: " + path.encode() +
                                 b": not a file (standard input is given as -)\n")
                self.assertEqual(sorted(os.listdir(cache)), before)
                self.assertEqual(self.cache_keys(cache), ["a"])
        piped = subprocess.run([TOOL, "cache", "put", "b", "-", "--dir", cache], input=b"piped\n",
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertEqual(self.cache_keys(cache), ["a", "b"])

    def test_standard_input_past_the_capacity_is_refused_as_it_comes(self):
        # Standard input is stored as it is read, as a file is: input past the capacity is refused
        # once the capacity is passed. Read whole first, an endless input took all the memory and
        # was then called "not readable". The run's memory is capped as the bundle list's is.
        cache = self.cache_with(["a"])
        sanitized = b"libasan" in subprocess.run(["ldd", TOOL], stdout=subprocess.PIPE).stdout
        env = dict(os.environ)
        if sanitized:
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "hard_rss_limit_mb=1024"]))
        cap = None if sanitized else lambda: resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
        with open("/dev/zero", "rb") as endless:
            result = subprocess.run([TOOL, "cache", "put", "b", "-", "--dir", cache, "--capacity", "100000"],
                                    stdin=endless, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30,
                                    preexec_fn=cap, env=env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr, b"zorv-tool cache: the value is larger than the capacity\n")
        self.assertEqual(self.cache_keys(cache), ["a"])
        # A folder as standard input reads as no bytes at all: it is named as what it is.
        folder = os.open(self.dir.name, os.O_RDONLY)
        self.addCleanup(os.close, folder)
        result = subprocess.run([TOOL, "cache", "put", "b", "-", "--dir", cache], stdin=folder,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual((result.returncode, result.stderr), (1, b"zorv-tool cache: standard input is a folder\n"))
        self.assertEqual(self.cache_keys(cache), ["a"])
        fits = subprocess.run([TOOL, "cache", "put", "b", "-", "--dir", cache, "--capacity", "100000"],
                              input=b"x" * (100000 - 6), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(fits.returncode, 0, fits.stderr)
        self.assertEqual(self.cache_keys(cache), ["a", "b"])

    def test_standard_input_that_has_nothing_yet_is_waited_for(self):
        # Standard input opened non-blocking returns "try again" while its writer has written
        # nothing more: that was taken for the end of the input, and the bytes before it were stored
        # as the whole value with status 0. The second half is written once the first has been read.
        cache = self.cache_with(["a"])
        read, write = os.pipe()
        fcntl.fcntl(read, fcntl.F_SETFL, fcntl.fcntl(read, fcntl.F_GETFL) | os.O_NONBLOCK)
        self.addCleanup(os.close, read)
        os.write(write, b"first half, ")
        with subprocess.Popen([TOOL, "cache", "put", "b", "-", "--dir", cache], stdin=read,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE) as put:
            pending = array.array("i", [1])
            while pending[0] > 0 and put.poll() is None:
                fcntl.ioctl(read, termios.FIONREAD, pending)
                time.sleep(0.01)
            time.sleep(0.2)  # the tool's next read finds nothing
            try:
                os.write(write, b"second half")
            finally:
                os.close(write)
            _, stderr = put.communicate(timeout=30)
        self.assertEqual(put.returncode, 0, stderr)
        got = self.tool("cache", "get", "b", "--dir", cache)
        self.assertEqual((got.returncode, got.stdout), (0, b"first half, second half"))

    def test_a_refused_store_makes_no_cache_folder(self):
        # A put makes its DIR, but only for a store it goes on with: a word too few or too many, or a
        # FILE that is missing, a folder or a device, made the whole DIR path and left it behind.
        value = self.path("value.txt")
        with open(value, "w") as f:
            f.write("hello\n")
        folder = self.path("folder")
        os.mkdir(folder)
        empty = self.path("empty.txt")
        open(empty, "w").close()
        # A store the cache itself refuses (a value past the capacity, an empty one) made the folder
        # first and left it behind, empty.
        cases = [(["put", "k"], 2, b"usage: zorv-tool cache"),
                 (["put", "k", value, "extra"], 2, b"usage: zorv-tool cache"),
                 (["put", "k", self.path("missing.txt")], 1, b"cannot read"),
                 (["put", "k", folder], 1, b"folder: is a folder"),
                 (["put", "k", "/dev/zero"], 1, b"/dev/zero: not a file"),
                 (["put", "k", value, "--capacity", "0"], 2, b"--capacity needs a number of bytes"),
                 (["put", "k", value, "--capacity", "5"], 1, b"larger than the capacity"),
                 (["put", "k", empty], 1, b"must be non-zero")]
        for words, status, message in cases:
            with self.subTest(words=" ".join(os.path.basename(word) for word in words)):
                cache = self.path(os.path.join("new", "cache"))
                result = self.tool("cache", *words, "--dir", cache)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.path("new")))
        cache = self.path(os.path.join("new", "cache"))
        stored = self.tool("cache", "put", "k", value, "--dir", cache)
        self.assertEqual(stored.returncode, 0, stored.stderr)
        self.assertEqual(self.cache_keys(cache), ["k"])

    def test_a_step_to_render_is_a_number_from_one(self):
        out = self.path("step.png")
        for step in ["-3", "2abc", "0", ""]:
            with self.subTest(step=step):
                result = self.tool("render", "--product", "70001", "--sub-model", "CRATE1", "--size", "8x8",
                                   "--out", out, "--step", step)
                self.assertEqual(result.returncode, 2)
                self.assertFalse(os.path.exists(out))


class PipelineAsset(Work):
    """A render whose pipeline asset is unfit fails and names what is wrong, and writes no picture."""

    def resources_with(self, change):
        resources = tempfile.mkdtemp(dir=self.dir.name)
        os.rmdir(resources)
        shutil.copytree(RESOURCES, resources)
        asset = os.path.join(resources, "ZORV KRP Pipeline.json")
        with open(asset) as f:
            data = json.load(f)
        change(data["Settings"])
        with open(asset, "w") as f:
            json.dump(data, f)
        return resources

    def render(self, resources, out):
        return self.tool("render", "--product", "70001", "--sub-model", "TUG1", "--step", "5", "--size", "32x24",
                         "--resources", resources, "--out", out)

    def test_an_unfit_asset_fails_the_render(self):
        def empty_main_list(settings):
            for entry in settings["RenderPassCameraConfigurations"]:
                entry["RenderPasses"] = []

        def no_lists(settings):
            for entry in settings["RenderPassCameraConfigurations"]:
                del entry["RenderPasses"]

        def atlas_as_text(settings):
            settings["ShadowParameters"]["AtlasSize"] = "_2048"

        cases = [
            (empty_main_list, b"has no render passes"),
            (no_lists, b"No camera configuration found!"),
            (atlas_as_text, b'"ShadowParameters.AtlasSize" of the pipeline asset must be a whole number'),
        ]
        for change, message in cases:
            with self.subTest(change=change.__name__):
                out = self.path(change.__name__ + ".png")
                result = self.render(self.resources_with(change), out)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(out))

    def test_an_unfit_asset_fails_the_snapshot(self):
        def empty_main_list(settings):
            for entry in settings["RenderPassCameraConfigurations"]:
                entry["RenderPasses"] = []

        resources = self.resources_with(empty_main_list)
        for picture in [["--step", "3"], ["--brick", "3001-2"]]:
            with self.subTest(picture=picture[0]):
                out = self.path("snapshot.png")
                result = self.tool("snapshot", "--product", "70001", "--sub-model", "CRATE1", *picture, "--size",
                                   "32x24", "--resources", resources, "--out", out)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(b"SnapshotCamera has no render passes", result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(out))

    def test_a_picture_that_fails_leaves_no_generated_folder(self):
        # The textures were exported before the picture was drawn: a picture that failed left the
        # folder made for them, with them, behind a status of 1. A folder that was there stays.
        def empty_main_list(settings):
            for entry in settings["RenderPassCameraConfigurations"]:
                entry["RenderPasses"] = []

        model = os.path.join(os.path.dirname(SAMPLE_MODEL), "TUG1.kordl")
        resources = self.resources_with(empty_main_list)
        kept = self.path("kept")
        os.mkdir(kept)
        for out in [self.path(os.path.join("new", "generated")), kept]:
            with self.subTest(out=os.path.basename(out)):
                result = self.tool("model", "generate", model, "--out", out, "--size", "32x24", "--resources",
                                   resources)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(b"SnapshotCamera has no render passes", result.stderr)
                self.assertEqual(result.stdout, b"")
        self.assertFalse(os.path.exists(self.path("new")))
        self.assertEqual(os.listdir(kept), [])

    def test_the_written_asset_renders(self):
        out = self.path("fine.png")
        result = self.render(self.resources_with(lambda settings: None), out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(out))


class DeviceProfileTier(Work):
    """On a device profile every render path draws at the tier the product's own grading picks once
    the product is loaded, refuses a device too small for the product, and --tier still decides."""

    def profile(self, name, **facts):
        path = self.path(name + ".json")
        with open(path, "w") as f:
            json.dump({"deviceModel": name, "graphicsDeviceName": "Adreno (TM) 640", "graphicsDeviceType": "OpenGLES3",
                       "systemMemorySize": 4096, **facts}, f)
        return path

    def test_the_render_draws_at_the_tier_the_device_gets(self):
        roomy = self.profile("roomy", systemMemorySize=8192)
        low = self.profile("low", supportedRenderTargetCount=1)
        small = self.profile("small", systemMemorySize=1024)
        cases = [
            ([roomy], b", tier High\n"),
            ([low], b", tier Low\n"),
            ([small], None),
            ([small, "--tier", "Ultra"], b", tier Ultra\n"),
            ([low, "--tier", "Medium"], b", tier Medium\n"),
        ]
        for path in [[], ["--free-camera"], ["--visualizer"]]:
            for device, tier in cases:
                words = ["--device", *device, *path]
                with self.subTest(words=" ".join(words)):
                    out = self.path("tier.png")
                    result = self.tool("render", "--product", "70001", "--sub-model", "CRATE1", "--size", "32x24",
                                       "--out", out, *words)
                    if tier is None:
                        self.assertEqual(result.returncode, 1, result.stdout)
                        self.assertIn(b"the device is not supported: ", result.stderr)
                        self.assertIn(b"the device's 1024 MB", result.stderr)
                        self.assertEqual([n for n in os.listdir(self.dir.name) if n.endswith(".png")], [])
                    else:
                        self.assertEqual(result.returncode, 0, result.stderr)
                        self.assertTrue(result.stdout.endswith(tier), result.stdout)
                        self.assertTrue(os.path.exists(out))
                        os.remove(out)
                    for name in os.listdir(self.dir.name):
                        if name.endswith(".png"):
                            os.remove(self.path(name))

    def test_the_device_screen_not_the_picture_sizes_the_render_targets(self):
        # A tall screen's render targets at the Low tier take about 190 MB, those of the small picture
        # about 63: with 1900 MB the device is too small on its own screen, on every render path.
        tall = self.profile("tall", systemMemorySize=1900,
                            screen={"width": 2160, "height": 3840, "orientation": "Portrait"})
        for path in [[], ["--free-camera"], ["--visualizer"]]:
            with self.subTest(path=" ".join(path)):
                for name in os.listdir(self.dir.name):
                    if name.endswith(".png"):
                        os.remove(self.path(name))
                result = self.tool("render", "--product", "70001", "--sub-model", "CRATE1", "--size", "32x24",
                                   "--out", self.path("tall.png"), "--device", tall, *path)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(b"the device is not supported: ", result.stderr)
                self.assertIn(b"the device's 1900 MB", result.stderr)
                self.assertEqual([n for n in os.listdir(self.dir.name) if n.endswith(".png")], [])


class BrokenBrickBundle(Work):
    """Every command that draws a product whose brick bundle is corrupt fails and names the bundle."""

    def content_with_broken_bundle(self):
        content = self.path("content")
        self.assertEqual(self.tool("samples", "write", "--out", content).returncode, 0)
        bundle = os.path.join(content, "api", "v1", "bricks", "3001")
        with zipfile.ZipFile(bundle) as z:
            files = {name: z.read(name) for name in z.namelist()}
        files["geometry/3001.glb"] = b"glTF but not really"
        with zipfile.ZipFile(bundle, "w") as z:
            for name, data in files.items():
                z.writestr(name, data)
        return content

    def test_the_failed_bundle_is_named(self):
        content = self.content_with_broken_bundle()
        out = self.path("brick.png")
        product = ["--product", "70001", "--sub-model", "CRATE1", "--content", content]
        for words in [["snapshot", *product, "--brick", "3004-1", "--size", "32x32", "--out", out],
                      ["timeline", *product],
                      ["play", *product, "--script", "next"],
                      ["render", *product, "--size", "32x32", "--out", out],
                      ["scene", "build", *product],
                      ["model", "generate", os.path.join(content, "products", "70001", "models", "CRATE1.kordl"),
                       "--content", content, "--out", self.path("generated"), "--no-picture"]]:
            with self.subTest(command=words[0]):
                # A home of its own: no bundle cache from other runs stands in for the broken bundle.
                home = self.path("home-" + words[0])
                os.mkdir(home)
                result = subprocess.run([TOOL, *words], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                                        env={**os.environ, "HOME": home})
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(b"bricks/3001", result.stderr)
                self.assertNotIn(b"Exception of type", result.stderr)
                self.assertFalse(os.path.exists(out))


    def test_a_picture_without_the_failed_bricks_is_no_picture(self):
        # CRATE1's third step brings its 2x4 brick (3001), the seventh another one: a picture of
        # those steps without them is not the model the steps show.
        content = self.content_with_broken_bundle()
        out = self.path("step.png")
        render = ["render", "--product", "70001", "--sub-model", "CRATE1", "--content", content, "--size", "32x32",
                  "--out", out]
        for way in [["--free-camera"], ["--free-camera", "--step", "3"], ["--visualizer"],
                    ["--visualizer", "--step", "3"], ["--visualizer", "--step", "4"]]:
            with self.subTest(way=way):
                result = self.tool_at_home("home" + "".join(way), *render, *way)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(b"bricks/3001", result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual([name for name in os.listdir(self.dir.name) if name.endswith(".png")], [])

    def test_the_steps_before_the_failed_brick_are_drawn(self):
        # The first two steps hold no 3001: their picture is whole.
        content = self.content_with_broken_bundle()
        out = self.path("step.png")
        for way in [["--free-camera"], ["--visualizer"]]:
            with self.subTest(way=way):
                result = self.tool("render", "--product", "70001", "--sub-model", "CRATE1", "--content", content,
                                   "--size", "32x32", "--step", "2", "--out", out, *way)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(os.path.exists(out))
                os.remove(out)

class UnreadableModel(Work):
    """Every command that builds a model file its reader refuses fails and names the file and why."""

    def test_the_model_file_is_named(self):
        content = self.path("content")
        self.assertEqual(self.tool("samples", "write", "--out", content).returncode, 0)
        model = os.path.join(content, "products", "70001", "models", "CRATE1.kordl")
        with open(model, encoding="utf-8") as f:
            text = f.read()
        first = text.index('position="') + len('position="')
        with open(model, "w", encoding="utf-8") as f:
            f.write(text[:first] + "inf,-inf,0" + text[text.index('"', first):])
        out = self.path("out.png")
        product = ["--product", "70001", "--sub-model", "CRATE1", "--content", content]
        render = ["render", *product, "--size", "32x32", "--out", out]
        for name, words in [("render", render), ("render --free-camera", [*render, "--free-camera"]),
                            ("render --visualizer", [*render, "--visualizer"]), ("scene build", ["scene", "build", *product])]:
            with self.subTest(command=name):
                home = self.path("home " + name)
                os.mkdir(home)
                result = subprocess.run([TOOL, *words], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                                        env={**os.environ, "HOME": home})
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(b"models/CRATE1.kordl", result.stderr)
                self.assertIn(b"'inf'", result.stderr)
                self.assertFalse(os.path.exists(out))


    def test_the_commands_on_one_file_name_it(self):
        garbage = self.path("garbage.kordl")
        with open(garbage, "w") as f:
            f.write("<<<not a model")
        cases = [
            (["model", "dump", garbage], 2),
            (["model", "dump", garbage, "--json"], 2),
            (["model", "flow", garbage], 2),
            (["model", "generate", garbage, "--out", self.path("generated"), "--no-picture"], 1),
        ]
        for words, status in cases:
            with self.subTest(command=" ".join(words[:2])):
                result = self.tool(*words)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(garbage.encode() + b": ", result.stderr)
                self.assertIn(b"line 1", result.stderr)
                self.assertEqual(result.stdout, b"")


class UndefinedBrick(Work):
    """A step that names a brick its model file does not define fails every render and names the step."""

    def test_the_step_is_named(self):
        content = self.path("content")
        self.assertEqual(self.tool("samples", "write", "--out", content).returncode, 0)
        model = os.path.join(content, "products", "70001", "models", "CRANE1.kordl")
        with open(model, encoding="utf-8") as f:
            text = f.read()
        with open(model, "w", encoding="utf-8") as f:
            f.write(text.replace('<In brickRef="CRANE1-b6" />', '<In brickRef="CRANE1-b99" />', 1))
        out = self.path("out.png")
        render = ["render", "--product", "70001", "--sub-model", "CRANE1", "--content", content, "--size", "32x32",
                  "--step", "1", "--out", out]
        for way in [[], ["--free-camera"], ["--visualizer"]]:
            with self.subTest(way=way):
                result = self.tool_at_home("home" + "".join(way), *render, *way)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(b'Step CRANE1-s1 ("1") can\'t be shown: it names a brick the model file does not define',
                              result.stderr)
                self.assertFalse(os.path.exists(out))


class InstructionWithoutSteps(Work):
    """A first building instruction without steps (a base path the choices follow) loads; the render,
    which draws the last step when none is named, says there is none instead of crashing."""

    def test_the_render_names_the_instruction(self):
        content = self.path("content")
        self.assertEqual(self.tool("samples", "write", "--out", content, "--large", "3").returncode, 0)
        model = os.path.join(content, "products", "79999", "models", "BIG1.kordl")
        with open(model, encoding="utf-8") as f:
            text = f.read()
        start = text.index('<Steps name="Large model">') + len('<Steps name="Large model">')
        end = text.index("</Steps>", start)
        with open(model, "w", encoding="utf-8") as f:
            f.write(text[:start] + text[end:])
        out = self.path("out.png")
        for step in [[], ["--step", "1"]]:
            with self.subTest(step=step):
                result = self.tool("render", "--product", "79999", "--sub-model", "BIG1", "--content", content,
                                   "--size", "32x32", "--out", out, *step)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(b"zorv-tool render: instruction Large model (BIG1-bi1) has no step", result.stderr)
                self.assertFalse(os.path.exists(out))
        # The model's own steps: none either (the visualizer said "step 0 of 0", a step nobody asked for).
        for way in [["--free-camera"], ["--visualizer"]]:
            for step in [[], ["--step", "1"]]:
                with self.subTest(way=way, step=step):
                    result = self.tool("render", "--product", "79999", "--sub-model", "BIG1", "--content", content,
                                       "--size", "32x32", "--out", out, *way, *step)
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertIn(b"zorv-tool render: the building instruction has no step", result.stderr)
                    self.assertFalse(os.path.exists(out))


class FailedLoads(Work):
    """A product that cannot be loaded fails every command that loads it, naming what failed."""

    def test_an_unknown_product_is_named_with_its_address(self):
        out = self.path("out.png")
        for words in [["timeline", "--product", "99999", "--sub-model", "CRANE1"],
                      ["play", "--product", "99999", "--sub-model", "CRANE1", "--script", "next"],
                      ["render", "--product", "99999", "--sub-model", "CRANE1", "--out", out]]:
            with self.subTest(command=words[0]):
                result = self.tool(*words)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"SkuDoesNotExistPopup", result.stderr)
                self.assertIn(b"products/99999/recipe.json", result.stderr)
                self.assertIn(b"HTTP status 204", result.stderr)
        self.assertFalse(os.path.exists(out))


class Help(Work):
    def test_help_prints_the_usage_and_does_nothing_else(self):
        out = self.path("out")
        cache = self.path("cache")
        # (the words, what the usage names)
        cases = [
            (["model", "--help"], b"zorv-tool model dump"),
            (["model", "dump", "--help"], b"zorv-tool model dump"),
            (["model", "flow", "-h"], b"zorv-tool model flow"),
            (["cache", "put", "k", FILE, "--dir", cache, "--help"], b"zorv-tool cache"),
            (["product", "load", "--product", "70001", "--help"], b"exit status"),
            (["samples", "write", "--out", out, "--help"], b"zorv-tool samples write"),
            (["bundle", "brick", "3001", "1", "1", "1", out, "-h"], b"zorv-tool bundle brick"),
            (["render", "--help"], b"zorv-tool render"),
            (["resources", "write", "--out", out, "--help"], b"zorv-tool resources write"),
            (["resources", "write", "--out", "--help"], b"zorv-tool resources write"),
            (["snapshot", "--help"], b"zorv-tool snapshot"),
            (["timeline", "--help"], b"zorv-tool timeline"),
            (["play", "--help"], b"zorv-tool play"),
        ]
        for words, usage in cases:
            with self.subTest(command=" ".join(words[:2])):
                # Run inside the empty folder: nothing may be written there, nor at "out" or "cache".
                result = subprocess.run([TOOL, *words], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        cwd=self.dir.name, timeout=120)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(usage, result.stdout)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(os.listdir(self.dir.name), [])

    def test_a_usage_that_cannot_be_written_is_a_failure(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        for words in (["--help"], ["-h"], ["render", "--help"]):
            with self.subTest(words=" ".join(words)):
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([TOOL, *words], stdout=full, stderr=subprocess.PIPE, timeout=120)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"cannot write the output: No space left on device", result.stderr)


class CacheListing(Work):
    def test_a_listing_says_the_same_of_an_entry_nobody_used(self):
        cache = self.cache_with(["k"])
        first = self.tool("cache", "ls", "--dir", cache).stdout
        time.sleep(1.1)
        self.assertEqual(self.tool("cache", "ls", "--dir", cache).stdout, first)


class ContentFolders(Work):
    def test_a_content_folder_of_any_name_is_read_and_only_it(self):
        for name in ["h#sh", "q?m", "pc%20t", "sp ace", "\u00fc x", "semi;colon"]:
            with self.subTest(folder=name):
                folder = self.path(name)
                self.assertEqual(self.tool("samples", "write", "--out", folder).returncode, 0)
                result = self.tool("product", "load", "--product", "70001", "--content", folder)
                self.assertEqual(result.returncode, 0, result.stderr)
        # An empty address or folder is none given, not the sample content.
        for option in ["--url", "--content"]:
            with self.subTest(empty=option):
                result = self.tool("product", "load", "--product", "70001", option, "")
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(b"usage", result.stderr)
        # "%20" in a folder's name is no space: with only "pc t" there, "pc%20t" is missing.
        os.rename(self.path("pc%20t"), self.path("pc t"))
        result = self.tool("product", "load", "--product", "70001", "--content", self.path("pc%20t"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"no such content folder", result.stderr)


if __name__ == "__main__":
    TOOL, FILE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
