"""The fake data center's request log as tests read it while the server may still be writing."""

import shutil
import tempfile
import unittest

from fake_dc import FakeDc, load_account


class RequestLogTest(unittest.TestCase):
    def test_a_half_written_last_line_is_left_for_the_next_read(self):
        workdir = tempfile.mkdtemp(prefix="vintorak-fake-dc-log-")
        self.addCleanup(shutil.rmtree, workdir, ignore_errors=True)
        # Cleanups run last first: the server stops before its directory goes.
        dc = FakeDc(workdir, load_account("ada"))
        self.addCleanup(dc.stop)
        with open(dc.log_path, "a", encoding="utf-8") as log:
            log.write('{"kind":"rpc","method":"help.getConfig"}\n{"kind":"rpc","method":"upd')

        self.assertEqual(dc.methods(), ["help.getConfig"])


if __name__ == "__main__":
    unittest.main()
