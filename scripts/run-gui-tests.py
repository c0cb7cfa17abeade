#!/usr/bin/env python3
"""Runs the CTest tests a selection names side by side, each on a virtual
display of its own with a window manager (scripts/own-display.sh), so no test
sees another's windows or pointer.

    scripts/run-gui-tests.py [-j N] [--build DIR] [ctest selection, e.g. -L gui -R Panel]

The display-pointer lock only keeps tests apart on one shared display, so it
is met by every test having its own. Any other RESOURCE_LOCK is still held
while its test runs, at most four tests with a JACK server of their own run at
once, never more than the machine's JACK server slots that are free (other
programs may hold some), and RUN_SERIAL tests run alone after the others.
Each test has a temporary folder (TMPDIR) of its own in the build tree. A
test that finds no free slot within the shared limit of a wait
(KWX_WAIT_SECONDS, default 60 s) fails with one line saying so.
Prints each test's result as it ends (the output of failed ones in full, the
lines of skipped ones that say what was skipped), then a summary; exits
non-zero when a test failed or none was selected.
"""
import argparse
import json
import struct
import os
import shutil
import subprocess
import sys
import tempfile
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
# The JACK library's registry of the machine's servers: eight slots, each a
# process id and a name ("jack-UID:NAME:"); a zero id is a free slot.
JACK_REGISTRY = "/dev/shm/jack-shm-registry"
JACK_SLOTS = 8
JACK_SLOT_OFFSET = 24  # magic, protocol, type, size, header and entry lengths
JACK_SLOT_SIZE = 264   # the id and a name of 257 bytes, aligned
WAIT_SECONDS = float(os.environ.get("KWX_WAIT_SECONDS", "") or 60)


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return 0


def jack_slots():
    """The registry's servers as (pid, name) for the slots in use; a slot of a
    test server whose process has gone counts as free (run-with-jack.sh
    reclaims it before it starts its own)."""
    try:
        with open(JACK_REGISTRY, "rb") as f:
            data = f.read(JACK_SLOT_OFFSET + JACK_SLOTS * JACK_SLOT_SIZE)
    except OSError:
        return []
    used = []
    for i in range(JACK_SLOTS):
        offset = JACK_SLOT_OFFSET + i * JACK_SLOT_SIZE
        if offset + JACK_SLOT_SIZE > len(data):
            break
        pid = struct.unpack_from("<i", data, offset)[0]
        name = data[offset + 4:offset + JACK_SLOT_SIZE].split(b"\0", 1)[0].decode(errors="replace")
        if pid == 0 or (":kwx-live-" in name and not alive(pid)):
            continue
        used.append((pid, name))
    return used


class JackGate:
    """Lets a test with a JACK server of its own start only while a slot is
    free for it: the free slots less those that tests started here have not
    taken yet (a server takes its slot a moment after its test starts)."""

    def __init__(self, most):
        self.most = most
        self.cond = threading.Condition()
        self.running = {}  # the test's process id: whether its server is up
        self.given_up = False

    def _ours(self, pid):
        while pid > 1:
            if pid in self.running:
                return pid
            pid = parent_of(pid)
        return 0

    def _free_for_us(self):
        used = jack_slots()
        owners = {self._ours(pid) for pid, _ in used}
        starting = sum(1 for p in self.running if p not in owners)
        return JACK_SLOTS - len(used) - starting

    def acquire(self):
        """Waits for a slot; False when none was freed within the limit (then
        later tests look once, not for the whole limit again)."""
        deadline = time.monotonic() + (0 if self.given_up else WAIT_SECONDS)
        with self.cond:
            while len(self.running) >= self.most or self._free_for_us() < 1:
                if time.monotonic() >= deadline and len(self.running) == 0:
                    self.given_up = True
                    return False
                # How often to look again, not how long a slot takes.
                self.cond.wait(0.2)
                if len(self.running) > 0:
                    deadline = max(deadline, time.monotonic() + WAIT_SECONDS)
            self.given_up = False
            self.running[-threading.get_ident()] = True
            return True

    def started(self, pid):
        with self.cond:
            del self.running[-threading.get_ident()]
            self.running[pid] = True

    def release(self, pid):
        with self.cond:
            self.running.pop(pid, None)
            self.running.pop(-threading.get_ident(), None)
            self.cond.notify_all()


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
    # serves only eight servers per machine at once ("Too many servers
    # already active"), and other programs may hold some of them.
    jack_gate = JackGate(JACK_SERVERS)
    # Each test's temporary folder (TMPDIR) is its own, in the build tree, and
    # goes with the test: what it or a host it drives leaves behind (jalv's
    # folder, when a check ended it) never piles up in the machine's.
    tmp_root = tempfile.mkdtemp(prefix="tmp-", dir=build)
    # Tests with a JACK server of their own keep its clients' sockets apart
    # from other tests' (run-with-jack.sh).
    test_env = dict(os.environ)
    sockets_lib = os.path.join(build, "tests", "support", "kwx-jack-sockets.so")
    if os.path.exists(sockets_lib):
        test_env["KWX_JACK_SOCKETS_LIB"] = sockets_lib
    print_lock = threading.Lock()
    results = {}
    total = len(tests)
    done = [0]

    def run(t):
        held = [named_locks[n] for n in t["locks"]]
        for lock in held:
            lock.acquire()
        start = time.monotonic()
        proc = None
        try:
            if t["jack"] and not jack_gate.acquire():
                out = (f"run-gui-tests: gave up waiting for a free JACK server slot: other programs "
                       f"held all {JACK_SLOTS} the machine allows for {WAIT_SECONDS:.0f} s")
            else:
                tmp = tempfile.mkdtemp(dir=tmp_root)
                child = subprocess.Popen(
                    [os.path.join(HERE, "own-display.sh"), "ctest", "-V",
                     "-R", "^" + cmake_regex_literal(t["name"]) + "$"],
                    cwd=build, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                    errors="replace", env=dict(test_env, TMPDIR=tmp))
                if t["jack"]:
                    jack_gate.started(child.pid)
                try:
                    out = child.communicate()[0]
                finally:
                    if t["jack"]:
                        jack_gate.release(child.pid)
                    shutil.rmtree(tmp, ignore_errors=True)
                proc = child
        finally:
            for lock in reversed(held):
                lock.release()
        seconds = time.monotonic() - start
        if proc is None or proc.returncode != 0:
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
                # A test that never started says why in one line.
                print(out if proc is not None else "    " + out, flush=True)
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

    shutil.rmtree(tmp_root, ignore_errors=True)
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
