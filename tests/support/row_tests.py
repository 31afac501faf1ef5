"""A test method for each row of a table, so that each row is a ctest entry of its own."""

import re


def add_row_tests(case_class, prefix, rows, check):
    """Adds to `case_class`, for each row (NAME, *ARGUMENTS), a method test_PREFIX_NAME (the
    name's runs of other characters than letters, digits and _ made one _) that calls
    check(self, *ARGUMENTS). Two rows of one name would make one test: that is refused."""
    for name, *arguments in rows:
        method = "_".join(part for part in ("test", prefix, re.sub(r"\W+", "_", name).strip("_"))
                          if part)
        if hasattr(case_class, method):
            raise ValueError(f"{case_class.__name__}.{method} exists already")
        setattr(case_class, method,
                lambda self, arguments=arguments: check(self, *arguments))
