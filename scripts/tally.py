#!/usr/bin/env python3
"""Sums the JUnit XML reports of every suite into one line: tests: N passed, M failed.

Arguments: report folders to read, then --ctest FILE ... for ctest's own JUnit output, where a
test program that failed without a report showing a failure (a crash, a sanitizer's report at
exit, a time-out) counts as one failed test. A ctest file is matched with the reports of its own
build folder (build/linux/ctest.xml with build/linux/test-results), so a program of one build is
never taken for the same-named program of another."""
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
# (build folder, program) -> failures its report shows
reports = {}
for folder in folders:
    build = os.path.dirname(os.path.abspath(folder))
    for path in sorted(glob.glob(os.path.join(folder, "*.xml"))):
        key = (build, os.path.splitext(os.path.basename(path))[0])
        reports[key] = 0
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            print(f"tally: unreadable report {path}", file=sys.stderr)
            failed += 1
            reports[key] = 1
            continue
        for case in root.iter("testcase"):
            if case.find("failure") is not None or case.find("error") is not None:
                failed += 1
                reports[key] += 1
            elif case.find("skipped") is not None or case.get("status") == "notrun":
                continue
            else:
                passed += 1

for path in ctest_files:
    if not os.path.exists(path):
        continue
    build = os.path.dirname(os.path.abspath(path))
    for case in ET.parse(path).getroot().iter("testcase"):
        if case.get("status") == "fail" or case.find("failure") is not None:
            key = (build, case.get("name"))
            if key not in reports:
                print(f"tally: {case.get('name')} failed without a report", file=sys.stderr)
                failed += 1
            elif reports[key] == 0:
                print(f"tally: {case.get('name')} failed after a report without failures",
                      file=sys.stderr)
                failed += 1

print(f"tests: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
