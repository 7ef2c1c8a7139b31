#!/usr/bin/env python3
"""scripts/tally.py over small report folders laid out as the builds lay them out."""
import os
import subprocess
import sys
import tempfile
import unittest

TALLY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tally.py")


def gtest_report(cases):
    failure = '<failure message="x"/>'
    body = "".join(
        f'<testcase name="{name}" status="run">{failure if bad else ""}</testcase>'
        for name, bad in cases)
    return f'<?xml version="1.0"?><testsuites><testsuite name="s">{body}</testsuite></testsuites>'


def ctest_report(results):
    body = "".join(f'<testcase name="{name}" status="{status}"/>' for name, status in results)
    return f'<?xml version="1.0"?><testsuite name="ctest">{body}</testsuite>'


class Tally(unittest.TestCase):
    def run_tally(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            builds = ["linux", "windows"]
            args = [os.path.join(root, b, "test-results") for b in builds] + ["--ctest"]
            args += [os.path.join(root, b, "ctest.xml") for b in builds]
            out = subprocess.run([sys.executable, TALLY, *args], capture_output=True, text=True)
            return out.stdout.strip(), out.returncode

    def test_counts(self):
        cases = [
            ("all pass", {
                "linux/test-results/a.xml": gtest_report([("x", False), ("y", False)]),
                "linux/ctest.xml": ctest_report([("a", "run")]),
            }, "tests: 2 passed, 0 failed", 0),
            ("failures in reports", {
                "linux/test-results/a.xml": gtest_report([("x", True), ("y", False)]),
                "linux/ctest.xml": ctest_report([("a", "fail")]),
            }, "tests: 1 passed, 1 failed", 1),
            # A crash in one build is not hidden by the same program's report in the other.
            ("crash beside a same-named report", {
                "windows/test-results/a.xml": gtest_report([("x", False)]),
                "windows/ctest.xml": ctest_report([("a", "run")]),
                "linux/ctest.xml": ctest_report([("a", "fail")]),
            }, "tests: 1 passed, 1 failed", 1),
            # All cases passed, then the program failed (a leak found at exit, a time-out).
            ("failed after a clean report", {
                "linux/test-results/a.xml": gtest_report([("x", False)]),
                "linux/ctest.xml": ctest_report([("a", "fail")]),
            }, "tests: 1 passed, 1 failed", 1),
        ]
        for what, files, line, code in cases:
            with self.subTest(what):
                self.assertEqual(self.run_tally(files), (line, code))


if __name__ == "__main__":
    unittest.main()
