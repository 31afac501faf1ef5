"""The format check: a formatted tree passes; a drifting file anywhere it looks fails."""

import os
import shutil
import subprocess
import tempfile
import unittest

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPOSITORY, "scripts", "check_format")

FORMATTED = "namespace text {\n\nint width(int columns) { return columns * 2; }\n\n}  // namespace text\n"
DRIFTING = "namespace text {\nint  width(int columns){return columns*2;}\n}\n"


class CheckFormat(unittest.TestCase):
    def setUp(self):
        directory = tempfile.TemporaryDirectory(prefix="check-format-")
        self.addCleanup(directory.cleanup)
        self.root = directory.name
        shutil.copy(os.path.join(REPOSITORY, ".clang-format"), self.root)
        for path in ("src/text/width.h", "mtproto/tl/width.cpp", "tests/unit/width_test.cpp",
                     "bench/width_bench.cpp", "external/width.cpp"):
            self.write(path, FORMATTED)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def check(self):
        run = subprocess.run(["/usr/bin/python3", SCRIPT, "--root", self.root],
                             capture_output=True, text=True, timeout=60)
        if run.returncode == 77:  # no clang-format 14 here
            self.skipTest(run.stderr.strip())
        return run

    def test_a_formatted_tree_passes(self):
        run = self.check()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("5 files are formatted", run.stdout)

    def test_a_drifting_file_fails_and_is_named(self):
        for path in ("src/text/width.h", "mtproto/tl/width.cpp", "tests/unit/width_test.cpp",
                     "bench/width_bench.cpp", "external/width.cpp"):
            with self.subTest(path=path):
                self.write(path, DRIFTING)
                run = self.check()
                self.write(path, FORMATTED)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr.splitlines()[0], f"{path}: not formatted")

    def test_files_it_does_not_own_are_not_read(self):
        # Build trees (generated code), installed packages and files outside the C++ trees.
        self.write("src/build/CMakeCache.txt", "")
        self.write("src/build/generated/mtproto/tl/api.h", DRIFTING)
        self.write("tests/node_modules/pkg/addon.cc", DRIFTING)
        self.write("scripts/tool.cpp", DRIFTING)
        run = self.check()
        self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main()
