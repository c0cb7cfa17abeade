#!/usr/bin/env python3
"""Runs the CTest tests a selection names side by side, each on a virtual
display of its own with a window manager (scripts/own-display.sh), so no test
sees another's windows or pointer.

    scripts/run-gui-tests.py [-j N] [--build DIR] [ctest selection, e.g. -L gui -R Panel]

The display-pointer lock only keeps tests apart on one shared display, so it
is met by every test having its own. Any other RESOURCE_LOCK is still held
while its test runs, at most four tests with a JACK server of their own run at
once, and RUN_SERIAL tests run alone after the others.
Prints each test's result as it ends (the output of failed ones in full, the
lines of skipped ones that say what was skipped), then a summary; exits
non-zero when a test failed or none was selected.
"""
import argparse
import json
import os
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
DISPLAY_LOCK = "kwx_display_pointer"
# The JACK library serves at most eight servers on a machine at once; another
# run of tests on the machine can be given a share (KWX_JACK_SERVERS).
JACK_SERVERS = int(os.environ.get("KWX_JACK_SERVERS", "4"))
# Tests started through this script run a JACK server of their own.
JACK_SCRIPT = "run-with-jack.sh"


def cmake_regex_literal(text):
    return "".join("\\" + c if c in "^$.[]|()*+?{}\\" else c for c in text)


def selected_tests(build, selection):
    out = subprocess.run(["ctest", "--show-only=json-v1", *selection], cwd=build, check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    tests = []
    for t in json.loads(out).get("tests", []):
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        locks = props.get("RESOURCE_LOCK", [])
        if isinstance(locks, str):
            locks = [locks]
        labels = props.get("LABELS", [])
        if isinstance(labels, str):
            labels = [labels]
        command = t.get("command", [])
        tests.append({
            "name": t["name"],
            "serial": bool(props.get("RUN_SERIAL", False)),
            "locks": sorted(set(locks) - {DISPLAY_LOCK}),
            "jack": "jack" in labels or any(JACK_SCRIPT in arg for arg in command),
            "timeout": float(props.get("TIMEOUT", 0) or 0),
        })
    return tests


def main():
    ap = argparse.ArgumentParser(add_help=True)
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--build", default=".")
    args, selection = ap.parse_known_args()
    build = os.path.abspath(args.build)
    tests = selected_tests(build, selection)
    if not tests:
        print("run-gui-tests: no test selected by", " ".join(selection), file=sys.stderr)
        return 1

    named_locks = {}
    for t in tests:
        for lock in t["locks"]:
            named_locks.setdefault(lock, threading.Lock())
    # A JACK server of its own for each test labelled jack: the JACK library
    # serves only a few servers per machine at once ("Too many servers
    # already active"), so only a few such tests run at a time.
    jack_servers = threading.BoundedSemaphore(JACK_SERVERS)
    print_lock = threading.Lock()
    results = {}
    total = len(tests)
    done = [0]

    def run(t):
        held = [named_locks[n] for n in t["locks"]]
        if t["jack"]:
            held.append(jack_servers)
        for lock in held:
            lock.acquire()
        start = time.monotonic()
        try:
            proc = subprocess.run(
                [os.path.join(HERE, "own-display.sh"), "ctest", "-V",
                 "-R", "^" + cmake_regex_literal(t["name"]) + "$"],
                cwd=build, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                errors="replace")
        finally:
            for lock in reversed(held):
                lock.release()
        seconds = time.monotonic() - start
        out = proc.stdout
        if proc.returncode != 0:
            state = "Failed"
        elif "100% tests passed, 0 tests failed out of 1" not in out:
            state = "Failed"  # not exactly this one test ran
        elif "***Skipped" in out or "Not Run" in out:
            state = "Skipped"
        else:
            state = "Passed"
        results[t["name"]] = state
        with print_lock:
            done[0] += 1
            print(f"{done[0]:4}/{total} {t['name']} ... {state} {seconds:.1f} s", flush=True)
            if state == "Failed":
                print(out, flush=True)
            elif state == "Skipped":
                # The test's own last words say what it could not do.
                lines = [l for l in out.splitlines() if "skipped" in l.lower()
                         and not any(c in l for c in ("Test command:", "***Skipped", "(Skipped)"))]
                print("\n".join("    " + l for l in lines[-20:]), flush=True)

    # The longest first, so the last to end is a short one; a test's time
    # limit is the best guess of its length before it has ever run.
    parallel = sorted((t for t in tests if not t["serial"]), key=lambda t: -t["timeout"])
    serial = [t for t in tests if t["serial"]]
    start = time.monotonic()
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        list(pool.map(run, parallel))
    for t in serial:
        run(t)

    failed = sorted(n for n, s in results.items() if s == "Failed")
    skipped = sorted(n for n, s in results.items() if s == "Skipped")
    print(f"run-gui-tests: {total} tests in {time.monotonic() - start:.0f} s ({args.jobs} side by side)")
    for n in skipped:
        print("  skipped:", n)
    for n in failed:
        print("  FAILED:", n)
    print(f"run-gui-tests: {total - len(failed) - len(skipped)} passed, {len(failed)} failed, "
          f"{len(skipped)} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
