#!/usr/bin/env bash
# screenshot-scale2.sh [OUT.png]: the main window with the About box over it at a display scale
# of 2 (QT_SCALE_FACTOR=2), under Xvfb with openbox, the Welcome page on the stand-in notice page
# of scripts/screenshot.sh; writes a PNG of the whole screen (default docs/scale-2.png). Builds
# the picture tool in $BUILD_DIR (default build) first.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/scale-2.png}")
dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$dir" --target window_screenshot --parallel 2
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --disable-component-update"
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 LC_ALL=C.UTF-8

DESKTOP_SCREEN=1760x1320x24 scripts/desktop.sh "$dir/tests/window_screenshot" "$out" --about
