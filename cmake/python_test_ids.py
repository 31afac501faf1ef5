"""Prints the tests of one unittest driver file as CLASS.METHOD, one a line, for CMake to
register each as its own ctest entry. The driver is imported, not run: what it generates at
import (a test method per case of a table) is listed too."""

import importlib.util
import os
import sys
import unittest


def test_ids(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from test_ids(test)
        else:
            yield test.id()


def main(driver):
    name = os.path.splitext(os.path.basename(driver))[0]
    # Its neighbours (a shared harness) import as they do when the driver runs.
    sys.path.insert(0, os.path.dirname(os.path.abspath(driver)))
    spec = importlib.util.spec_from_file_location(name, driver)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    for test_id in test_ids(unittest.defaultTestLoader.loadTestsFromModule(module)):
        print(test_id.removeprefix(name + "."))


if __name__ == "__main__":
    main(sys.argv[1])
