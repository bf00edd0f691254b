#!/usr/bin/env bash
# screenshot-scale2.sh [OUT.png]: the main window with the About box over it at a display scale
# of 2 (QT_SCALE_FACTOR=2), under Xvfb with openbox; writes a PNG of the whole screen (default
# docs/scale-2.png). Builds the program first if build/harrowfinch is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/scale-2.png}")
[[ -x build/harrowfinch ]] || scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
if [[ $(id -u) -eq 0 ]]; then
    # Chromium refuses its sandbox as root.
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2

xvfb-run -a -s "-screen 0 1760x1320x24" bash -c '
    openbox & wm=$!
    build/harrowfinch --about & pid=$!
    trap "kill $pid $wm 2>/dev/null; wait 2>/dev/null || true" EXIT
    viewable() { xwininfo -name "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
    for _ in $(seq 150); do
        viewable About && break
        kill -0 $pid 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
        sleep 0.2
    done
    viewable About || { echo "no About box" >&2; exit 1; }
    # Time for the page to load or for the browser to show its error page.
    sleep "${SCREENSHOT_DELAY:-5}"
    import -window root "$1"
' screenshot "$out"
echo "$out"
