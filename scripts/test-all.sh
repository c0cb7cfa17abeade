#!/usr/bin/env bash
# Installs dependencies, builds everything, runs all tests, then repeats the
# headless tests under ASan+UBSan. Each stage prints how long it took, and at
# the end the whole run's time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Tests on displays of their own mostly wait for windows and sound: twice as
# many side by side as there are cores keeps the cores busy.
display_jobs=$((jobs * 2))

stage() {
    local name=$1
    shift
    local start=$SECONDS
    echo "== ${name}"
    "$@"
    echo "== ${name}: $((SECONDS - start)) s"
}

# The compiler cache is shared with clones in other folders (the build sets
# ccache's base folder to the checkout); say how much of it this run used.
cache_stats() {
    if command -v ccache >/dev/null; then
        ccache --show-stats | sed -n '/Hits:/,/Misses:/p'
    fi
}

headless_tests() {
    # A virtual display for the tests that skip without one.
    (cd build && GDK_BACKEND=x11 xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure -j "$jobs" -LE "gui|jack|journey|soak")
}

gui_tests() {
    # GUI tests and those against a JACK server (KorvantiLive, jalv, Ardour)
    # side by side, each on a virtual display of its own with a window manager
    # on it as on a player's desktop, so no test sees another's windows or
    # pointer.
    GDK_BACKEND=x11 ./scripts/run-gui-tests.py --build build -j "$display_jobs" -L "gui|jack"
}

journeys() {
    # Player journeys: the real KorvantiLive, side by side in the same way.
    GDK_BACKEND=x11 ./scripts/run-gui-tests.py --build build -j "$display_jobs" -L journey
}

# The leak checker is told not to follow __tls_get_addr: the record it keeps
# of a library's thread-local blocks outlives the library's dlclose (the
# plug-in tests unload the plug-ins), and its tracer then crashes reading that
# record as the process exits ("Tracer caught signal 11" after a passed test).
# A JACK test's programs start with the test's socket library preloaded
# (run-with-jack.sh), ahead of the sanitizer's runtime; it replaces no call the
# sanitizer watches, so the runtime need not come first.
asan_options=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:verify_asan_link_order=0

sanitized_headless_tests() {
    (cd build-asan && ASAN_OPTIONS=$asan_options \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure -j "$jobs" -L headless)
}

sanitized_gui_tests() {
    # The module panels, the standalone's program tests, the player journeys and
    # the plug-in editors' lifetimes (closed under dialogs, several UIs, open and
    # close cycles, a plug-in freed before or under its UIs with the log on,
    # both forms in one host closed in every order and under dialogs)
    # under the sanitizers too, each on a display of its own as above (all GUI
    # tests would take too long under the sanitizers).
    # Then the seeded random-input soak of KorvantiLive (label soak), whose
    # sanitizer reports, toolkit asserts and GTK criticals fail the stage.
    GDK_BACKEND=x11 ASAN_OPTIONS=$asan_options UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ./scripts/run-gui-tests.py --build build-asan -j "$display_jobs" -L "gui|jack|journey|soak" \
        -R "^([A-Za-z]*Panels?|PanelPattern|PanelSkin|Panels/EveryControl)\.|^live_program_|^journey_|^soak_|^VstEditorX11Close\.|^Hosts/(TwoForms|TwoFormsVstClosedUnder|VstEditorX11CloseUnder)\.|^Lv2UiHost\.(TwoUis|Fifty|BothClosing|WithTheLogOn|WhenTheRacksWindow)|^Lv2UiGtkHost(SecondUiUnderQuestion)?\.|^Lv2UiFreedUnderDialog\."
}

stage "install dependencies" ./scripts/install-deps.sh
stage "configure" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "build" cmake --build build -j "$jobs"
cache_stats
stage "tests (headless)" headless_tests
stage "tests (GUI)" gui_tests
stage "tests (journeys)" journeys
# The sanitizer tree builds what its tests run: no benchmarks, no screenshot
# programs, none of the test programs the stage below does not select, and
# line tables (-g1) for the reports' stack traces.
stage "configure (sanitizers)" cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKWX_SANITIZE=ON \
    -DKWX_BUILD_BENCH=OFF -DKWX_BUILD_SHOTS=OFF -DKWX_SANITIZER_SUBSET=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
stage "build (sanitizers)" cmake --build build-asan -j "$jobs"
cache_stats
stage "tests (sanitizers, headless)" sanitized_headless_tests
stage "tests (sanitizers, GUI, standalone, journeys, soak)" sanitized_gui_tests
echo "== all stages: ${SECONDS} s"
