#!/usr/bin/env python3
"""Include layering of the tree.

    python3 scripts/checks/layers.py [ROOT]

Reads the areas from ROOT/CMakeLists.txt (`zorv_area(name dir DEPS ...)`, in order; `zorv_apps`,
`zorv_benchmarks`) and checks every #include of the C++ files below ROOT:

  upward-include  An area includes only itself and the areas it links (its DEPS, followed through
                  interface libraries such as `engine`); it links only areas listed before it (a
                  DEPS naming a later area is reported at its line of CMakeLists.txt). An include
                  "x/y/Z.h" belongs to the area whose folder is its longest prefix. Tests (and fuzz
                  targets) of an area follow the same rule; apps/ and bench/ link every area.
  test-support    testing/ and the headers of a tests/ folder are for tests: tests may include
                  them (and what a testing/ header brings must be allowed to the test as well),
                  bench/ may include testing/; library code and apps may not.
  private-folder  Nobody includes a file of an app (apps/<name>/) but that app, nor a file of bench/
                  but bench/.
  wrapped-library Nothing outside engine/ includes a third-party header the engine wraps
                  (WRAPPED_LIBRARIES below).
  sub-area        Folder order inside one area (SUB_AREAS below): a folder includes only the
                  headers of its own level of the order and of the levels below it; tests of a
                  folder count as that folder.
  outside-areas   A C++ file lies in an area, testing/, apps/ or bench/ (third_party/ holds vendored
                  library sources as they were published and is not checked).

Exits with 1 and prints "file:line: [rule] message" for each finding.
"""

import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import source_tree  # noqa: E402

# Third-party headers that only the engine includes: (how the include starts, the library, the
# engine area that wraps it).
WRAPPED_LIBRARIES = [
    ("pugixml.hpp", "pugixml", "engine/xml"),
    ("curl/", "libcurl", "engine/web"),
    ("boost/", "Boost (Beast, Asio)", "engine/net"),
    ("epoxy/", "epoxy", "engine/render"),
    ("ft2build.h", "FreeType", "engine/text"),
    ("freetype/", "FreeType", "engine/text"),
    ("hb.h", "HarfBuzz", "engine/text"),
    ("hb-", "HarfBuzz", "engine/text"),
    ("harfbuzz/", "HarfBuzz", "engine/text"),
    ("sndfile.h", "libsndfile", "engine/scene/media"),
    ("alsa/", "ALSA", "engine/scene/media"),
]
# Places outside engine/ that may include a wrapped library anyway, by the include's start.
WRAPPED_EXCEPTIONS = {
    # The XML benchmarks measure bare pugixml parses as the baseline of the engine's XML wrapper.
    "pugixml.hpp": ["bench/"],
}

# Folder order inside one area, lowest level first. A folder may include the headers of its own
# level and of the levels below it; "*" stands for every folder of the area not named. A folder of
# an area listed here that the order does not name is reported, so that a new folder gets its place.
# Files at the top of the area and its top-level tests/ are not ordered.
SUB_AREAS = {
    # PAC is the ground the agents, experiences and services stand on; the presentation pieces its
    # controls and views are built from (debug requests, refresh rates, sorting, safe zones,
    # show/hide animation) live inside it. It includes no other folder of the framework.
    "platform/agents-framework": [["PAC"], ["*"]],
    # Logging at the bottom; the cache knows nothing of assets, the asset pipeline uses the cache,
    # the providers make assets, bundles come through providers, model drafts use them all.
    # Materials and Configuration sit above what their code and tests read (the material tests load
    # their library as a bundle asset, the remote configuration reads provider storage records).
    # Scene building (Model) and its render pieces (Rendering: layers, constants, the material
    # factory's extensions, bounds) share the top level: bricks place themselves on rendering
    # layers, and the bounds and material helpers read bricks and the factory's pipeline.
    "modelsdk": [
        ["Logging"],
        ["Utils"],
        ["UI"],
        ["Cache"],
        ["Assets"],
        ["Providers"],
        ["Bundles"],
        ["Materials"],
        ["Configuration"],
        ["Model", "Rendering"],
    ],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
COMMAND = re.compile(r"\b(zorv_area|zorv_apps|zorv_benchmarks|add_library|target_link_libraries)\s*\(([^)]*)\)")
TEST_FOLDERS = ("tests", "fuzz")


@dataclass
class Area:
    name: str
    folder: str
    index: int
    deps: list = field(default_factory=list)
    line: int = 0  # of its zorv_area in CMakeLists.txt


@dataclass
class Layout:
    areas: list  # in CMakeLists order
    apps: list  # folders of zorv_apps
    benches: list  # folders of zorv_benchmarks
    allowed: dict  # area name -> names of the areas it may include (itself and what it links)
    late_links: list  # (area, linked area) where the linked area is not listed before the area

    def area_of(self, path: str):
        best = None
        for area in self.areas:
            if path.startswith(area.folder + "/") and (best is None or len(area.folder) > len(best.folder)):
                best = area
        return best


def parse_layout(cmake_text: str) -> Layout:
    text = re.sub(r"#[^\n]*", lambda comment: " " * len(comment.group()), cmake_text)
    areas, apps, benches = [], [], []
    interfaces = {}  # interface library -> what it links
    engine_libs = []  # cmake/Zorv.cmake collects the areas named engine_* in ZORV_ENGINE_LIBS
    for match in COMMAND.finditer(text):
        command, words = match.group(1), match.group(2).split()
        if command == "zorv_area" and len(words) >= 2:
            deps = words[3:] if len(words) > 2 and words[2] == "DEPS" else []
            line = text.count("\n", 0, match.start()) + 1
            areas.append(Area(words[0], words[1].rstrip("/"), len(areas), deps, line))
            if words[0].startswith("engine_"):
                engine_libs.append(words[0])
        elif command == "zorv_apps" and words:
            apps.append(words[0].rstrip("/"))
        elif command == "zorv_benchmarks" and words:
            benches.append(words[0].rstrip("/"))
        elif command == "add_library" and len(words) >= 2 and words[1] == "INTERFACE":
            interfaces[words[0]] = []
        elif command == "target_link_libraries" and len(words) >= 2 and words[0] in interfaces:
            for word in words[2:] if words[1] in ("INTERFACE", "PUBLIC", "PRIVATE") else words[1:]:
                interfaces[words[0]].extend(engine_libs if word == "${ZORV_ENGINE_LIBS}" else [word])

    by_name = {area.name: area for area in areas}
    allowed, late_links = {}, []
    for area in areas:
        # (the area naming the library, the library); an area links only areas listed before it.
        reach, todo = {area.name}, [(area, dep) for dep in area.deps]
        while todo:
            user, dep = todo.pop()
            if dep in interfaces:
                todo.extend((user, d) for d in interfaces[dep])
            elif dep in by_name and by_name[dep].index >= user.index:
                if user is area:
                    late_links.append((area, by_name[dep]))
            elif dep in by_name and dep not in reach:
                reach.add(dep)
                todo.extend((by_name[dep], d) for d in by_name[dep].deps)
        allowed[area.name] = reach
    return Layout(areas, apps, benches, allowed, late_links)


@dataclass(frozen=True)
class Place:
    """Where a file of the tree belongs."""

    kind: str  # "area", "testing", "app", "bench" or "outside"
    area: object = None
    test: bool = False  # in a tests/ or fuzz/ folder of the area
    folder: str = ""  # the app's folder, or the sub-area folder ("" at the area's top)


def place_of(layout: Layout, path: str) -> Place:
    area = layout.area_of(path)
    if area is not None:
        parts = path[len(area.folder) + 1 :].split("/")
        test = any(part in TEST_FOLDERS for part in parts[:-1])
        folder = parts[0] if len(parts) > 1 and parts[0] not in TEST_FOLDERS else ""
        return Place("area", area, test, folder)
    if path.startswith("testing/"):
        return Place("testing")
    for apps in layout.apps:
        if path.startswith(apps + "/"):
            parts = path[len(apps) + 1 :].split("/")
            return Place("app", folder=apps + "/" + parts[0] if len(parts) > 1 else apps)
    for bench in layout.benches:
        if path.startswith(bench + "/"):
            return Place("bench", folder=bench)
    return Place("outside")


def project_path(root: Path, layout: Layout, including: str, target: str):
    """The tree path an include names, or None for a header from outside the tree. Quoted
    includes are looked up beside the including file first, then at the top of the tree."""
    beside = (root / including).parent / target
    if beside.is_file():
        return beside.resolve().relative_to(root.resolve()).as_posix()
    if (root / target).is_file():
        return Path(target).as_posix()
    top = target.split("/")[0]
    known = {a.folder.split("/")[0] for a in layout.areas} | {"testing"} | set(layout.apps) | set(layout.benches)
    return target if "/" in target and top in known else None


def includes_of(root: Path, path: str):
    """(line, '<' or '"', what) of each #include of the file."""
    found = []
    for number, line in enumerate(source_tree.read_text(root / path).splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            found.append((number, match.group(1), match.group(2).strip()))
    return found


def sub_area_level(order, folder):
    for level, names in enumerate(order):
        if folder in names:
            return level
    for level, names in enumerate(order):
        if "*" in names:
            return level
    return None


class Checker:
    def __init__(self, root: Path):
        self.root = root
        self.layout = parse_layout(source_tree.read_text(root / "CMakeLists.txt"))
        self.findings = []
        self._testing_reach = {}

    def add(self, path, line, rule, message):
        self.findings.append(source_tree.Finding(path, line, rule, message))

    def run(self):
        for area, linked in self.layout.late_links:
            self.add("CMakeLists.txt", area.line, "upward-include",
                     f"area {area.name} links {linked.name}, which is not listed before it")
        for path in source_tree.source_files(self.root):
            if path.startswith("third_party/"):
                continue
            place = place_of(self.layout, path)
            if place.kind == "outside":
                self.add(path, 1, "outside-areas", "lies in no area of CMakeLists.txt, nor in testing/, apps/ or bench/")
                continue
            if place.kind == "area" and place.folder:
                self.check_folder_known(path, place)
            for line, _, target in includes_of(self.root, path):
                resolved = project_path(self.root, self.layout, path, target)
                if resolved is None:
                    self.check_wrapped(path, line, target)
                else:
                    self.check_include(path, line, place, resolved)
        return self.findings

    def check_folder_known(self, path, place):
        order = SUB_AREAS.get(place.area.folder)
        if order is not None and sub_area_level(order, place.folder) is None:
            self.add(path, 1, "sub-area", f"{place.area.folder}/{place.folder} has no place in the folder order of "
                     f"{place.area.folder} (SUB_AREAS in scripts/checks/layers.py)")

    def check_wrapped(self, path, line, target):
        if path.startswith("engine/"):
            return
        for start, library, wrapper in WRAPPED_LIBRARIES:
            if target.startswith(start):
                if any(path.startswith(p) for p in WRAPPED_EXCEPTIONS.get(start, [])):
                    return
                self.add(path, line, "wrapped-library", f"includes <{target}> ({library}); outside engine/ use {wrapper}")
                return

    def check_include(self, path, line, place, target_path, via=None):
        target = place_of(self.layout, target_path)
        shown = target_path if via is None else f"{via}, which brings {target_path}"

        def bad(rule, why):
            self.add(path, line, rule, f"includes {shown}: {why}")

        if target.kind == "outside":
            return
        if target.kind == "app":
            if not (place.kind == "app" and place.folder == target.folder):
                bad("private-folder", f"files of {target.folder}/ are that app's own")
            return
        if target.kind == "bench":
            if place.kind != "bench":
                bad("private-folder", "files of bench/ are the benchmarks' own")
            return
        if target.kind == "testing":
            if place.kind == "testing":
                return
            if place.kind == "bench" or (place.kind == "area" and place.test):
                if place.kind == "area" and via is None:
                    for reached, reached_line in self.testing_reach(target_path):
                        self.check_include(path, line, place, reached, via=target_path)
                return
            bad("test-support", "testing/ is for tests and benchmarks")
            return
        # The target is a header of an area.
        if target.test and not (place.kind == "testing" or (place.kind == "area" and place.test)):
            bad("test-support", "the headers of a tests/ folder are for tests")
            return
        if place.kind != "area":
            return  # testing/, apps and benchmarks may include every area
        if target.area.name not in self.layout.allowed[place.area.name]:
            relation = "listed after it" if target.area.index > place.area.index else "not among the areas it links"
            bad("upward-include", f"area {target.area.name} ({target.area.folder}) is {relation} in CMakeLists.txt "
                f"(area {place.area.name} may include: {', '.join(self.allowed_folders(place.area))})")
            return
        if target.area is place.area:
            self.check_sub_area(path, line, place, target, bad)

    def check_sub_area(self, path, line, place, target, bad):
        order = SUB_AREAS.get(place.area.folder)
        if order is None or not place.folder or not target.folder or place.folder == target.folder:
            return
        mine, theirs = sub_area_level(order, place.folder), sub_area_level(order, target.folder)
        if mine is None or theirs is None:
            return  # reported once per file as a folder without a place
        if theirs <= mine:
            return
        allowed = sorted(name for names in order[: mine + 1] for name in names if name not in ("*", place.folder))
        bad("sub-area", f"in {place.area.folder}, {place.folder}/ may include only its own folder"
            f"{''.join(', ' + n + '/' for n in allowed)} ({target.folder}/ is above it)")

    def allowed_folders(self, area):
        return [a.folder for a in self.layout.areas if a.name in self.layout.allowed[area.name]]

    def testing_reach(self, testing_path):
        """The headers outside testing/ that a testing/ header includes, itself or through other
        testing/ headers."""
        if testing_path in self._testing_reach:
            return self._testing_reach[testing_path]
        self._testing_reach[testing_path] = []
        reach = []
        if (self.root / testing_path).is_file():
            for line, _, target in includes_of(self.root, testing_path):
                resolved = project_path(self.root, self.layout, testing_path, target)
                if resolved is None:
                    continue
                if resolved.startswith("testing/"):
                    reach.extend(self.testing_reach(resolved))
                else:
                    reach.append((resolved, line))
        self._testing_reach[testing_path] = reach
        return reach


def main(argv):
    root = source_tree.root_argument(argv, Path(__file__).resolve().parents[2])
    findings = Checker(root).run()
    return source_tree.report(findings, "layers", "See the rules at the top of scripts/checks/layers.py.")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
