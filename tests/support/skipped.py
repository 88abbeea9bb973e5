#!/usr/bin/env python3
"""Names every GoogleTest case that skipped, from the XML reports the test
programs leave in the given folders (GTEST_OUTPUT=xml:FOLDER/), and ends
with one line: "skipped: none", or the count and the reasons. A test may
skip only because it needs the superuser ("need root: ..."), and only when
not run as root: any other skip fails (status 1), and under CI=true, where
everything is installed and the run is root, every skip does."""
import collections
import os
import pathlib
import sys
import xml.etree.ElementTree as ET


def skips(folder):
    """(test name, reason) for each skipped case of the reports in folder."""
    for report in sorted(pathlib.Path(folder).glob("*.xml")):
        for case in ET.parse(report).getroot().iter("testcase"):
            skipped = case.find("skipped")
            if skipped is None:
                continue
            # The message is the place of the skip, a line feed, the reason
            # given, then the trace of the scopes it was in, if any.
            message = skipped.get("message", "")
            reason = message.split("\n", 1)[-1].split("\nGoogle Test trace:")[0]
            reason = reason.strip() or "no reason given"
            yield f"{case.get('classname')}.{case.get('name')}", reason


def main(folders):
    found = []
    for folder in folders:
        for name, reason in skips(folder):
            found.append(reason)
            print(f"skipped {name} (in {folder}): {reason}")
    if not found:
        print("skipped: none")
        return 0
    status = 0
    if any(not r.startswith("need root: ") for r in found):
        print("a test skipped for a reason other than needing root: that is "
              "a failure")
        status = 1
    elif os.environ.get("CI") == "true" or os.geteuid() == 0:
        print("a test skipped although the run is root (or CI, where "
              "everything is installed): that is a failure")
        status = 1
    counts = collections.Counter(found)
    if len(counts) == 1:
        print(f"skipped: {len(found)} ({found[0]})")
    else:
        print(f"skipped: {len(found)} (" +
              "; ".join(f"{n} {r}" for r, n in counts.items()) + ")")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
