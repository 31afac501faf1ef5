"""The tidy check: a clean tree passes; a planted finding of each kind it owns fails, named. Each
row of the tables below is a test of its own, as every check of the tree takes a while."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from row_tests import add_row_tests

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPOSITORY, "scripts", "check_tidy")

# A coroutine type of the standard library alone, so that no Asio is needed.
TASK = """\
#include <coroutine>
#include <string>
#include <utility>

struct Task {
  struct promise_type {
    Task get_return_object() { return {}; }
    std::suspend_never initial_suspend() { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
};

void say(const std::string& text);
"""

CLEAN = TASK + """\
enum class Framing { Abridged, Intermediate };

Task greet(std::string name) {
  say(name);
  co_return;
}
"""

# (what is planted, the source, the text its finding must hold)
FINDINGS = [
    ("use after move", TASK + """\
std::size_t twice(std::string text) {
  std::string moved = std::move(text);
  return moved.size() + text.size();
}
""", "bugprone-use-after-move"),
    ("snake_case enumerator", TASK + "enum class Framing { abridged, Intermediate };\n",
     "readability-identifier-naming"),
    ("coroutine taking a reference", TASK + """\
Task greet(const std::string& name) {
  say(name);
  co_return;
}
""", "cppcoreguidelines-avoid-reference-coroutine-parameters"),
    ("coroutine lambda taking a reference", TASK + """\
void start() {
  auto greet = [](const std::string& name) -> Task {
    say(name);
    co_return;
  };
  greet("a");
}
""", "cppcoreguidelines-avoid-reference-coroutine-parameters"),
]

# Reference parameters that are no finding: marked as lent, or of a plain function or lambda.
ACCEPTED = [
    ("lent, marked above the coroutine", TASK + """\
// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
Task greet(int times,
           const std::string& name) {
  say(name);
  co_return;
}
"""),
    ("lent, marked on its line", TASK + """\
Task greet(const std::string& name) {  // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters)
  say(name);
  co_return;
}
"""),
    ("a plain lambda inside a coroutine", TASK + """\
Task greet(std::string name) {
  auto size = [](const std::string& text) { return text.size(); };
  say(name + std::to_string(size(name)));
  co_return;
}
"""),
]


def tools_missing():
    return not all(shutil.which(f"{tool}-14") or shutil.which(tool)
                   for tool in ("clang-tidy", "clang-query"))


class TidyTree:
    """A small repository with a compile database, as a configured build tree has one."""

    def make_tree(self, units):
        directory = tempfile.TemporaryDirectory(prefix="check-tidy-")
        self.addCleanup(directory.cleanup)
        self.root = directory.name
        shutil.copy(os.path.join(REPOSITORY, ".clang-tidy"), self.root)
        build = os.path.join(self.root, "build")
        os.makedirs(build)
        # Absolute source paths, as CMake writes them: the findings name their files so.
        commands = {unit: f"/usr/bin/c++ -std=c++20 -I{self.root}/src -o {unit}.o "
                          f"-c {os.path.join(self.root, unit)}" for unit in units}
        with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump([{"directory": build, "file": os.path.join(self.root, unit),
                        "command": command} for unit, command in commands.items()], f)
        # Ninja's log of the headers each object was built from, as the real build keeps it.
        with open(os.path.join(build, "build.ninja"), "w", encoding="utf-8") as f:
            f.write("rule cxx\n  command = $compile -MD -MF $out.d\n  deps = gcc\n"
                    "  depfile = $out.d\n")
            for unit, command in commands.items():
                f.write(f"build {unit}.o: cxx {os.path.join(self.root, unit)}\n"
                        f"  compile = {command}\n")

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def check(self, *arguments):
        return subprocess.run(["/usr/bin/python3", SCRIPT, "--root", self.root, "-j", "2",
                               *arguments], capture_output=True, text=True, timeout=300)


@unittest.skipIf(tools_missing(), "no clang-tidy 14 and clang-query")
class CheckTidy(TidyTree, unittest.TestCase):
    def setUp(self):
        self.make_tree(["src/text/greet.cpp", "mtproto/net/framing.cpp"])
        self.write("src/text/greet.cpp", CLEAN)
        self.write("mtproto/net/framing.cpp", CLEAN)

    def test_a_clean_tree_passes(self):
        run = self.check()
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("2 translation units are clean", run.stdout)

    def check_planted_finding_fails_and_is_named(self, source, check):
        self.write("src/text/greet.cpp", source)
        run = self.check()
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        first = run.stdout.splitlines()[0]
        self.assertTrue(first.startswith("src/text/greet.cpp:"), first)
        self.assertIn(check, run.stdout)

    def check_reference_parameters_accepted(self, source):
        self.write("src/text/greet.cpp", source)
        run = self.check()
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


# test_planted_use_after_move, test_accepted_lent_marked_on_its_line, ...
add_row_tests(CheckTidy, "planted", FINDINGS,
              CheckTidy.check_planted_finding_fails_and_is_named)
add_row_tests(CheckTidy, "accepted", ACCEPTED, CheckTidy.check_reference_parameters_accepted)


# Each unit holds a finding, so that the report tells which units were checked.
MOVED_FROM = """#include <string>
#include <utility>
{include}
std::size_t twice(std::string text) {{
  std::string moved = std::move(text);
  return moved.size() + text.size();
}}
"""


@unittest.skipIf(tools_missing() or not shutil.which("ninja"), "no clang-tidy 14 or ninja")
class CheckTidySince(TidyTree, unittest.TestCase):
    """--since checks the units that changed, or include a header that did, since a commit."""

    def setUp(self):
        self.make_tree(["src/text/greet.cpp", "mtproto/net/framing.cpp"])
        self.write("src/text/names.h", "#pragma once\n")
        self.write("src/text/greet.cpp", MOVED_FROM.format(include='#include "text/names.h"'))
        self.write("mtproto/net/framing.cpp", MOVED_FROM.format(include=""))
        self.write(".gitignore", "build/\n")
        subprocess.run(["ninja", "-C", "build"], cwd=self.root, check=True, capture_output=True)
        self.git("init", "-q", "-b", "main")
        self.git("add", "-A")
        self.git("commit", "-q", "-m", "tree")

    def git(self, *arguments):
        subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t.invalid", *arguments],
                       cwd=self.root, check=True, capture_output=True)

    def append(self, path, text):
        with open(os.path.join(self.root, path), "a", encoding="utf-8") as f:
            f.write(text)

    def reported(self, *arguments):
        run = self.check(*arguments)
        self.assertIn(run.returncode, (0, 1), run.stdout + run.stderr)
        return {line.split(":", 1)[0] for line in run.stdout.splitlines() if ": warning" in line
                or "[bugprone" in line}

    def test_what_changed_since_a_commit(self):
        both = {"src/text/greet.cpp", "mtproto/net/framing.cpp"}
        cases = [
            ("nothing", None, set()),
            ("a unit", "mtproto/net/framing.cpp", {"mtproto/net/framing.cpp"}),
            ("a header a unit includes", "src/text/names.h", {"src/text/greet.cpp"}),
            ("the checks", ".clang-tidy", both),
        ]
        for what, changed, expected in cases:
            with self.subTest(what):
                if changed:
                    self.append(changed, "\n# changed\n" if changed == ".clang-tidy" else
                                "\n// changed\n")
                try:
                    self.assertEqual(self.reported("--since", "HEAD"), expected)
                finally:
                    self.git("checkout", "--", ".")
        self.assertEqual(self.reported("--since", "no-such-commit"), both)

    def test_automatic_base(self):
        # A branch is compared with where it left main.
        self.git("checkout", "-q", "-b", "topic")
        self.append("mtproto/net/framing.cpp", "\n// changed\n")
        self.git("commit", "-q", "-am", "framing")
        self.assertEqual(self.reported("--since", "auto"), {"mtproto/net/framing.cpp"})
        # On main, what the last commit brought.
        self.git("checkout", "-q", "main")
        self.append("src/text/names.h", "\n// changed\n")
        self.git("commit", "-q", "-am", "names")
        self.assertEqual(self.reported("--since", "auto"), {"src/text/greet.cpp"})


if __name__ == "__main__":
    unittest.main()
