"""The include check: a tree that follows its table passes; a back-include fails."""

import os
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "scripts", "check_layers")

TABLE = """\
mtproto: -
mtproto/net: mtproto
text: mtproto
service/tokens: text
service: service/* text mtproto/*
app: *
tests/support: mtproto/*
tests: *
"""

FILES = {
    "mtproto/error.h": "#pragma once\n",
    "mtproto/net/client.h": '#include "mtproto/error.h"\n#include "mtproto/tl/api/User.h"\n',
    "src/text/trim.h": '#include "mtproto/error.h"\n#include <string>\n',
    "src/service/tokens/tokens.h": '#include "text/trim.h"\n',
    "src/service/service.cpp": ('#include "service/tokens/tokens.h"\n'
                                '#include "service/read/read.h"\n#include "mtproto/net/client.h"\n'),
    "src/service/read/read.h": '#include "local.h"\n',
    "src/service/read/local.h": "",
    "src/app/main.cpp": '#include "service/read/read.h"\n',
    "tests/support/fake_dc.h": '#include "mtproto/net/client.h"\n',
    "tests/unit/service_test.cpp": '#include "support/fake_dc.h"\n#include "app/../text/trim.h"\n',
}


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.new_tree()

    def new_tree(self):
        """A fresh tree that follows TABLE, as self.root."""
        directory = tempfile.TemporaryDirectory(prefix="check-layers-")
        self.addCleanup(directory.cleanup)
        self.root = directory.name
        self.write("layers.txt", TABLE)
        for path, text in FILES.items():
            self.write(path, text)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def add_line(self, path, line):
        with open(os.path.join(self.root, path), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def check(self):
        return subprocess.run(["/usr/bin/python3", SCRIPT, "--root", self.root],
                              capture_output=True, text=True, timeout=60)

    def test_a_tree_that_follows_its_table_passes(self):
        run = self.check()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")

    def test_includes_against_the_table_fail_with_file_line_and_modules(self):
        cases = [
            ("src/text/trim.h", '#include "service/service.h"',
             'src/text/trim.h:3: text may not include service ("service/service.h")'),
            ("src/service/tokens/tokens.h", '#include "service/read/read.h"',
             "src/service/tokens/tokens.h:2: service/tokens may not include service "
             '("service/read/read.h")'),
            ("mtproto/error.h", '#include "text/trim.h"',
             'mtproto/error.h:2: mtproto may not include text ("text/trim.h")'),
            ("mtproto/net/client.h", '#include "support/fake_dc.h"',
             "mtproto/net/client.h:3: mtproto/net may not include tests/support "
             '("support/fake_dc.h")'),
        ]
        for path, line, fault in cases:
            with self.subTest(path=path):
                self.new_tree()
                self.write("src/service/service.h", "")
                self.add_line(path, line)
                run = self.check()
                self.assertEqual(run.returncode, 1)
                self.assertIn(fault, run.stderr.splitlines())

    def test_unknown_files_and_a_table_naming_no_module_fail(self):
        self.add_line("src/app/main.cpp", '#include "nowhere/missing.h"')
        self.write("src/stray/file.cpp", "")
        run = self.check()
        self.assertEqual(run.returncode, 1)
        self.assertIn('src/app/main.cpp:2: cannot find "nowhere/missing.h"', run.stderr)
        self.assertIn("src/stray/file.cpp: belongs to no module of the table", run.stderr)

        self.write("layers.txt", TABLE + "cli: models\n")
        run = self.check()
        self.assertEqual(run.returncode, 2)
        self.assertIn("cli names models, which has no line", run.stderr)


if __name__ == "__main__":
    unittest.main()
