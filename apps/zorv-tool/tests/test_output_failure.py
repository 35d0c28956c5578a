"""zorv-tool when its standard output cannot be written.

A command whose output goes nowhere (a full disk, here /dev/full) fails with status 1 and says
so on standard error; the same command into a file succeeds and writes its whole text.

Run: python3 test_output_failure.py ZORV_TOOL INSTRUCTION_FILE
"""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None
FILE = None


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


if __name__ == "__main__":
    TOOL, FILE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
