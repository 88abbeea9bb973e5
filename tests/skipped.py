#!/usr/bin/env python3
"""Names every GoogleTest case that skipped, from the XML reports the test
programs leave in the given folders (GTEST_OUTPUT=xml:FOLDER/), and ends
with one line: "skipped: none", or the count and the reasons. With CI=true
in the environment any skip fails (status 1)."""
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
            # The message is the place of the skip, a line feed, then the
            # reason given.
            message = skipped.get("message", "")
            reason = message.split("\n", 1)[-1].strip() or "no reason given"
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
    counts = collections.Counter(found)
    if len(counts) == 1:
        print(f"skipped: {len(found)} ({found[0]})")
    else:
        print(f"skipped: {len(found)} (" +
              "; ".join(f"{n} {r}" for r, n in counts.items()) + ")")
    if os.environ.get("CI") == "true":
        print("a test skipped under CI, where everything is installed and "
              "the run is root: that is a failure")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
