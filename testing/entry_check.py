#!/usr/bin/env python3
"""The CTest entry of a Google Test program fails unless the program's own report shows a case run
and none failed: an exit code of 0 is not enough.

    entry_check.py <ctest> <build folder> <entry>

Runs the entry as CTest runs it (its command and environment, as `ctest --show-only` gives them,
on this check's own display when CTest handed it one) in the ways a run ends with code 0 without
its cases: the program stopped before Google Test begins (as while Wine starts it), stopped once
Google Test has begun, a shard that holds no case, and the same start under the local web server.
Each must fail, while the whole program and a shard holding a case pass. The program is the
pipeline's own test program, which ends itself with code 0 where TOLMARK_PIPELINE_STOP says.

Prints "N passed, N failed" at the end.
"""

import json
import os
import subprocess
import sys
import time


def entry_of(ctest, build, name):
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1", "-R", "^%s$" % name],
                             check=True, capture_output=True, text=True).stdout
    tests = [t for t in json.loads(listing)["tests"] if t["name"] == name]
    if len(tests) != 1:
        sys.exit("entry_check: no entry %s in %s" % (name, build))
    env, folder = {}, None
    for prop in tests[0].get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            env.update(v.split("=", 1) for v in prop["value"])
        if prop["name"] == "WORKING_DIRECTORY":
            folder = prop["value"]
    return tests[0]["command"], env, folder


def under_web_server(command, source, env):
    """The entry's command with the program run under the web protocols' server, as an entry of a
    folder holding a file named WEBSERVER runs."""
    runner = command[:3] + (["--windows"] if command[3:4] == ["--windows"] else [])
    state = os.path.join(env["TOLMARK_TESTDATA"], "webserver")
    return runner + ["python3", os.path.join(source, "testing", "webserver", "server.py"), "--state", state,
                     "--"] + command[len(runner):]


def main():
    ctest, build, name = sys.argv[1:4]
    command, env, folder = entry_of(ctest, build, name)
    if os.path.basename(command[0]) != "gtest-entry.sh":
        print("FAILED: the entry %s does not run through testing/gtest-entry.sh: %s" % (name, command))
        print("0 passed, 1 failed")
        return 1
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    # A report of this check's own, beside the entry's, which may run at the same time.
    if command[1:2] != ["--report"]:
        print("FAILED: the entry %s names no report: %s" % (name, command))
        print("0 passed, 1 failed")
        return 1
    command = command[:2] + [command[2] + ".check.xml"] + command[3:]
    cases = [
        # (what, extra environment, command, passes)
        ("the whole program", {}, command, True),
        ("stopped before Google Test begins", {"TOLMARK_PIPELINE_STOP": "start"}, command, False),
        ("stopped once Google Test has begun", {"TOLMARK_PIPELINE_STOP": "cases"}, command, False),
        ("a shard holding a case", {"GTEST_TOTAL_SHARDS": "2", "GTEST_SHARD_INDEX": "1"}, command, True),
        ("a shard holding no case", {"GTEST_TOTAL_SHARDS": "64", "GTEST_SHARD_INDEX": "63"}, command, False),
        ("under the web server, stopped before Google Test begins", {"TOLMARK_PIPELINE_STOP": "start"},
         under_web_server(command, source, env), False),
    ]
    passed = failed = 0
    for what, extra, cmd, passes in cases:
        run_env = dict(os.environ)
        run_env.update(env)
        run_env.update(extra)
        started = time.monotonic()
        result = subprocess.run(cmd, env=run_env, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace")
        took = time.monotonic() - started
        if (result.returncode == 0) == passes:
            passed += 1
            print("ok: %s (code %d, %.1f s)" % (what, result.returncode, took))
        else:
            failed += 1
            print("FAILED (%s): the entry %s with code %d" % (what, "failed" if passes else "passed", result.returncode))
            print(result.stdout)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
