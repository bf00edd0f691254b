#!/usr/bin/env bash
# Shows each dialog over the main window under Xvfb and writes the screenshots into docs/.
# Re-run it whenever the main window or a dialog changes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=${1:-build}
cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON
cmake --build "$dir" --target dialog_screenshots --parallel 2
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --disable-component-update"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
# openbox draws the window frames and captions.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    sh -c 'openbox --sm-disable >/dev/null 2>&1 & sleep 1; exec "$0" docs' "$dir/tests/dialog_screenshots"
