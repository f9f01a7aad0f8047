"""The tests of a CTest build folder as `ctest --show-only=json-v1` lists
them, for the scripts that read them (check-test-slots, case-times). The
listing runs in a folder of its own that takes in the build's tests: a
listing in the build folder itself would write its log over the log of a
run going on there."""
import json
import os
import subprocess
import tempfile


def tests_of(build):
    with tempfile.TemporaryDirectory(prefix="ctest-listing-") as folder:
        with open(os.path.join(folder, "CTestTestfile.cmake"), "w") as testfile:
            testfile.write('subdirs("%s")\n' % os.path.abspath(build))
        out = subprocess.check_output(["ctest", "--show-only=json-v1"], cwd=folder)
    return json.loads(out)["tests"]


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}
