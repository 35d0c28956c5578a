"""Runs a command with a fresh temporary home folder, removed at its end.

The app's programs keep preferences and caches under $ZORV_DATA_ROOT, else in the user's own
data folder under $HOME: a test that runs them keeps its data apart from that folder and from
the tests run beside it. The tests may give each run a home of their own in turn (a fresh cache
per case), so the root goes through HOME, not ZORV_DATA_ROOT, which would take precedence over
theirs. With ZORV_DATA_ROOT already given, the command runs as it is.
Usage: with_data_root.py COMMAND [ARGUMENTS...]; the exit status is the command's.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 2:
        print("usage: with_data_root.py COMMAND [ARGUMENTS...]", file=sys.stderr)
        return 2
    if os.environ.get("ZORV_DATA_ROOT"):
        return subprocess.call(sys.argv[1:])
    home = tempfile.mkdtemp(prefix="zorv-home-")
    try:
        return subprocess.call(sys.argv[1:], env=dict(os.environ, HOME=home))
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
