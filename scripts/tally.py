#!/usr/bin/env python3
"""Sums the JUnit XML reports of every suite into one line: tests: N passed, M failed.

Arguments: report folders to read, then --ctest FILE ... for ctest's own JUnit output, where a
test program that failed without leaving a report (a crash) counts as one failed test."""
import glob
import os
import sys
import xml.etree.ElementTree as ET

folders, ctest_files, mode = [], [], "dir"
for arg in sys.argv[1:]:
    if arg == "--ctest":
        mode = "ctest"
    elif mode == "dir":
        folders.append(arg)
    else:
        ctest_files.append(arg)

passed = failed = 0
reports = set()
for folder in folders:
    for path in sorted(glob.glob(os.path.join(folder, "*.xml"))):
        reports.add(os.path.splitext(os.path.basename(path))[0])
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            print(f"tally: unreadable report {path}", file=sys.stderr)
            failed += 1
            continue
        suites = [root] if root.tag == "testsuites" else [root]
        for s in suites:
            total = int(s.get("tests", 0))
            bad = int(s.get("failures", 0)) + int(s.get("errors", 0))
            skipped = int(s.get("skipped", 0)) + int(s.get("disabled", 0))
            passed += total - bad - skipped
            failed += bad

for path in ctest_files:
    if not os.path.exists(path):
        continue
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status")
        name = case.get("name")
        if status == "fail" or case.find("failure") is not None:
            report_dir_has = name in reports
            if not report_dir_has:
                print(f"tally: {name} failed without a report", file=sys.stderr)
                failed += 1

print(f"tests: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
