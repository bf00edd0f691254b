#!/usr/bin/env bash
# test.sh [STAGE...]: installs what is missing, then runs the stages named, by default all of
# them in this order:
#   plain      a plain build and every suite (offscreen, and the window suites on a desktop)
#   package    builds, validates, installs, runs and removes the Debian package
#   sanitized  an AddressSanitizer + UndefinedBehaviorSanitizer build and every suite
#   tsan       a ThreadSanitizer build of the suites that drive our code on several threads
#   fuzz       each libFuzzer target for a short while on its seed corpus
#   debian13   the plain and package stages again inside a Debian 13 system of their own
#              (scripts/debian13.sh); skipped on a Debian 13 machine, whose own stages are those
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --disable-component-update"
jobs=$(nproc)
release=$(. /etc/os-release && echo "${VERSION_ID:-}")

plain() {
    # The suites run offscreen and never see this shell's display (tests/CMakeLists.txt), so
    # the run is the same on a desktop, over ssh and in CI. The suites that check windows run
    # once more (label "desktop"), each on an Xvfb display of its own with openbox
    # (scripts/desktop.sh).
    scripts/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
    ctest --test-dir build-test --output-on-failure -j "$jobs"
}

package() {
    scripts/package-test.sh
}

sanitized() {
    scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DHARROWFINCH_SANITIZE=ON \
        -DHARROWFINCH_BENCH=OFF
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # A crash here is reported by ASan with the faulting thread's stack; Qt Test's debugger dump
    # of every thread would push that report out of a shortened log.
    export QTEST_DISABLE_STACK_DUMP=1
    # Suites that cannot run under the sanitizers are listed, with the reason, in this file.
    local exclude
    exclude=$(grep -v '^#' tests/sanitizer-excluded.txt | awk '{print $1}' | paste -sd '|' || true)
    ctest --test-dir build-asan --output-on-failure -j "$jobs" \
        ${exclude:+-E "^($exclude)\$"}
}

tsan() {
    # The suites that drive our code on more than one thread: the update check's worker
    # (AsyncHttpGet), the fetch layer against servers on threads of their own, BesideEvents'
    # work beside the event loop, the start-up threads. Only these targets are built. Qt, its
    # browser engine and the system libraries are not built with the sanitizer, so their own
    # locking is invisible to it: races are looked for where our code touches memory
    # (ignore_noninstrumented_modules), and what crosses between our threads must cross by a
    # hand-off the sanitizer sees (our mutex, a join). A report fails its suite (exit code 66).
    local suites=(tst_fetch tst_faultserver tst_updatecheck tst_startup)
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
        -DHARROWFINCH_TSAN=ON -DHARROWFINCH_BENCH=OFF
    cmake --build build-tsan --parallel "$jobs" --target "${suites[@]}"
    TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:ignore_noninstrumented_modules=1" \
        ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
        -R "^($(IFS='|'; echo "${suites[*]}"))\$"
}

fuzz() {
    # A crash, leak, time-out or sanitizer report fails the run (clang, build-fuzz).
    scripts/fuzz.sh all "${FUZZ_SECONDS:-30}"
}

debian13() {
    if [[ $release == 13 ]]; then
        echo "this machine runs Debian 13: the stages above were that release's"
        return 0
    fi
    scripts/debian13.sh scripts/test.sh plain package
}

stages=("$@")
((${#stages[@]})) || stages=(plain package sanitized tsan fuzz debian13)
times=()
for stage in "${stages[@]}"; do
    case $stage in
    plain | package | sanitized | tsan | fuzz | debian13) ;;
    *)
        echo "test.sh: unknown stage $stage" >&2
        exit 2
        ;;
    esac
    echo "== $stage (Debian $release)"
    start=$SECONDS
    (set -euo pipefail; "$stage")
    times+=("$stage $((SECONDS - start)) s")
done
echo "== stage times (Debian $release): $(IFS=,; echo "${times[*]}" | sed 's/,/, /g')"
