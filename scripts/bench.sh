#!/usr/bin/env bash
# Builds and runs one benchmark and prints its figures; exits non-zero when a target is missed.
#   scripts/bench.sh startup [rounds]   under its own Xvfb, no window manager
#   scripts/bench.sh fetch
#   scripts/bench.sh notice             the version notice with hostile messages
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-}
shift || true
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --disable-component-update"
case $what in
    startup | fetch | notice) ;;
    *) echo "usage: $0 startup [rounds] | fetch | notice" >&2; exit 64 ;;
esac
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DHARROWFINCH_BENCH=ON >/dev/null
cmake --build build-bench -j2 --target "bench_$what" >/dev/null
if [ "$what" = startup ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" build-bench/bench/bench_startup "$@"
fi
exec build-bench/bench/bench_$what "$@"
