#!/usr/bin/env bash
# Shows each dialog over the main window under Xvfb with openbox and writes the screenshots into docs/.
# Re-run it whenever the main window or a dialog changes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=${1:-build}
cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON
cmake --build "$dir" --target dialog_screenshots --parallel 2
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --disable-component-update"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
# On a desktop of its own, where openbox draws the window frames and captions.
scripts/desktop.sh "$dir/tests/dialog_screenshots" docs
