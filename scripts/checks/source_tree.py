"""What the source checks share: the C++ files of a tree and the way findings are reported."""

import os
import sys
from dataclasses import dataclass
from pathlib import Path

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".inc")


def is_build_dir(name: str) -> bool:
    return name == "build" or name.startswith("build-")


def source_files(root: Path, suffixes=SOURCE_SUFFIXES):
    """The C++ files below root, as paths relative to it with "/" separators, sorted. Build trees
    at the top (build/, build-*/) and hidden folders are left out."""
    found = []
    for folder, dirs, files in os.walk(root):
        rel_folder = Path(folder).relative_to(root)
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not (rel_folder == Path(".") and is_build_dir(d)))
        for name in files:
            if name.endswith(suffixes):
                found.append((rel_folder / name).as_posix())
    return sorted(found)


def read_text(path: Path) -> str:
    return path.read_text(encoding="utf-8", errors="replace")


@dataclass(frozen=True, order=True)
class Finding:
    path: str
    line: int
    rule: str
    message: str

    def __str__(self) -> str:
        return f"{self.path}:{self.line}: [{self.rule}] {self.message}"


def report(findings, checker: str, rules_hint: str) -> int:
    """Prints the findings (one a line) and returns the exit status: 1 when there are any."""
    for finding in sorted(findings):
        print(finding)
    if findings:
        print(f"{checker}: {len(findings)} finding(s). {rules_hint}", file=sys.stderr)
        return 1
    return 0


def root_argument(argv, default: Path) -> Path:
    """The tree to check: the first argument, or default (the project the script lives in)."""
    return Path(argv[1]).resolve() if len(argv) > 1 else default
