#!/usr/bin/env bash
# screenshot.sh [--offline] [OUT.png]: the main window as the program starts it, under Xvfb with
# openbox, its Welcome page on a stand-in notice page served from 127.0.0.1
# (tests/support/SampleSite.h); with --offline, as the build's own addresses leave it when no
# answer comes. Writes a PNG of the whole screen (default docs/main-window.png, or
# docs/main-window-offline.png). Builds the picture tool (tests/tools/window_screenshot.cpp) in
# $BUILD_DIR (default build) first.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=()
name=main-window
if [[ ${1:-} == --offline ]]; then
    mode=(--offline)
    name=main-window-offline
    shift
fi
out=$(realpath -m "${1:-docs/$name.png}")
mkdir -p "$(dirname "$out")"
dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$dir" --target window_screenshot --parallel 2
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --disable-component-update"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

# On a desktop of its own (Xvfb with openbox, which draws the frame and caption).
DESKTOP_SCREEN=1024x768x24 scripts/desktop.sh "$dir/tests/window_screenshot" "$out" "${mode[@]}"
