"""zorv-tool play against the sample product: the transcript of the transitions selected for a
walk through a sub-model's play list (cameras and brick counts included) matches its golden file,
and bad scripts and options are refused.

Run: python3 test_play_transcript.py ZORV_TOOL
Set ZORV_UPDATE_GOLDEN=1 to write the golden files anew (then read the difference before committing).
"""

import os
import subprocess
import sys
import unittest

TOOL = None
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")

WALKS = [
    # name, arguments
    ("play_70001_CRANE1_story", ["--product", "70001", "--sub-model", "CRANE1",
                                 "--script", "next,next,next,back,back,slider:2"]),
    ("play_70001_CRANE1_steps", ["--product", "70001", "--sub-model", "CRANE1", "--skip-media",
                                 "--script", "next," * 11 + "back,back,slider:7,slider:0"]),
    ("play_70001_TUG1_steps", ["--product", "70001", "--sub-model", "TUG1", "--skip-media",
                               "--script", "next," * 8 + "back,slider:3"]),
]


def run(args):
    return subprocess.run([TOOL, "play"] + args, capture_output=True, text=True, timeout=300)


class PlayTranscript(unittest.TestCase):
    def test_walks_match_their_golden_transcripts(self):
        for name, args in WALKS:
            with self.subTest(name):
                result = run(args)
                self.assertEqual(result.returncode, 0, result.stderr)
                path = os.path.join(GOLDEN, name + ".txt")
                if os.environ.get("ZORV_UPDATE_GOLDEN") == "1":
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(result.stdout)
                with open(path, encoding="utf-8") as f:
                    self.assertEqual(result.stdout, f.read())

    def test_bad_scripts_and_options(self):
        cases = [
            (["--product", "70001", "--sub-model", "CRANE1", "--script", "next,jump"], 1, "unknown command \"jump\""),
            (["--product", "70001", "--sub-model", "CRANE1", "--script", "slider:x"], 1, "slider needs a step number"),
            (["--product", "70001", "--sub-model", "NOPE1", "--script", "next"], 1, "zorv-tool play:"),
            (["--product", "70001", "--sub-model", "CRANE1"], 2, "usage:"),
            (["--product", "../70001", "--sub-model", "CRANE1", "--script", "next"], 2, "usage:"),
            (["--product", "70001", "--sub-model", "CRANE1", "--script", "next," * 1000],
             2, "--script takes at most 4096 characters, not 5000"),
        ]
        for args, status, message in cases:
            with self.subTest(" ".join(args)):
                result = run(args)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
