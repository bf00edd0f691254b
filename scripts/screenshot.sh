#!/usr/bin/env bash
# screenshot.sh [OUT.png]: builds the program if needed, starts it under Xvfb with openbox, waits for its
# main window and writes a PNG of the whole screen (default docs/main-window.png).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/main-window.png}")
mkdir -p "$(dirname "$out")"
[[ -x build/harrowfinch ]] || scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
if [[ $(id -u) -eq 0 ]]; then
    # Chromium refuses its sandbox as root.
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
export QT_QPA_PLATFORM=xcb

# On a desktop of its own (Xvfb with openbox, which draws the frame and caption).
DESKTOP_SCREEN=1024x768x24 scripts/desktop.sh bash -c '
    build/harrowfinch & pid=$!
    trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null || true" EXIT
    for _ in $(seq 100); do
        xwininfo -root -tree | grep -q "\"Harrowfinch - v" && break
        kill -0 $pid 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
        sleep 0.2
    done
    xwininfo -root -tree | grep -q "\"Harrowfinch - v" || { echo "no main window" >&2; exit 1; }
    # Time for the page to load or for the browser to show its error page.
    sleep "${SCREENSHOT_DELAY:-4}"
    import -window root "$1"
' screenshot "$out"
echo "$out"
