#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 or 13 (as root, or with sudo).
# Package names are the ones both releases have; the versionless ones where a versioned name
# belongs to one release only (clang's runtime: 14 on Debian 12, 19 on Debian 13).
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
    qt6-webengine-dev qt6-webengine-dev-tools libgl-dev
    libxcb1-dev libfontconfig-dev libpng-dev
    libcurl4-openssl-dev libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev curl
    gcc-mingw-w64-x86-64 gcc-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
    clang libclang-rt-dev
    xvfb xauth x11-utils imagemagick openbox
    # the desktop trial of the Welcome page sends the real Alt+F4 through the window manager
    xdotool
    # the screen reader's view (tst_reader): a session bus, the accessibility bus and its reader side
    dbus at-spi2-core python3-pyatspi
    fonts-wine fonts-dejavu-core fontconfig tango-icon-theme
    # the package stage: package tools, validators, the Wayland run, the package's own needs
    dpkg-dev file desktop-file-utils appstream weston qt6-wayland xdg-utils
    lintian devscripts man-db
    # the Debian 13 stage of the test command: a minimal system of that release
    debootstrap
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
