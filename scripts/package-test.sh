#!/usr/bin/env bash
# The package stage: builds the program as it is installed (prefix /usr, with debug information
# and hardened), validates the installed desktop entry, icons, AppStream data, manual page,
# copyright and changelog, builds the Debian package and its debug symbols package, checks them
# with lintian (any error or warning fails) and the binary with hardening-check, installs the
# package with apt-get, reads the manual page and runs the installed program (--version; once
# under Xvfb with openbox until its main window and the two dialogs the options ask for show; once
# under weston's headless backend until its main window is drawn) and removes it again with
# whatever the install brought in.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=build-pkg
version=1.0.1.5
title="Harrowfinch - v$version"
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --disable-component-update"
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"

echo "== package: build and install rules"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DHARROWFINCH_BENCH=OFF >/dev/null
# Time stamps (the resource compiler's, the package's) from the changelog unless given, as
# Debian's own package builds take them: the same sources give the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$dir/packaging/changelog" -STimestamp)}
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
cmake --build "$dir" --parallel "$(nproc)"
# The package's version names the Debian release it is built for (1.0.1.5+deb12, +deb13).
package_version=$(dpkg-parsechangelog -l "$dir/packaging/changelog" -SVersion)
[[ $package_version == "$version+deb$(. /etc/os-release && echo "$VERSION_ID")" ]] ||
    { echo "package version $package_version is not for this release" >&2; exit 1; }
# The hardening flags reach every C++ compile command.
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection \
    -Werror=format-security -ffile-prefix-map=; do
    missing=$(grep -E '"command": .* -c [^ ]+\.cpp"' "$dir/compile_commands.json" | grep -cv -- "$flag" || true)
    ((missing == 0)) || { echo "$missing compile commands lack $flag" >&2; exit 1; }
done
stage=$root/$dir/stage
rm -rf "$stage"
DESTDIR=$stage cmake --install "$dir" >/dev/null
desktop=$(echo "$stage"/usr/share/applications/*.desktop)
id=$(basename "$desktop" .desktop)
desktop-file-validate "$desktop"
appstreamcli validate --no-net --explain "$stage/usr/share/metainfo/$id.metainfo.xml"
for size in 16 32 48 64 128 256; do
    png=$stage/usr/share/icons/hicolor/${size}x$size/apps/$id.png
    [[ $(file -b "$png") == "PNG image data, $size x $size,"* ]] || { echo "bad icon $png" >&2; exit 1; }
done
grep -q '<svg' "$stage/usr/share/icons/hicolor/scalable/apps/$id.svg"
test -x "$stage/usr/bin/harrowfinch"
test -f "$stage/usr/share/harrowfinch/installed"
doc=$stage/usr/share/doc/harrowfinch
[[ $(head -1 "$doc/copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]]
changelog=$(zcat "$doc/changelog.gz")
[[ ${changelog%%$'\n'*} == "harrowfinch ($package_version) "* ]] || { echo "changelog: not $package_version" >&2; exit 1; }
# The manual page names every option --help names (lintian checks how it reads).
page=$(MANWIDTH=80 man -l "$stage/usr/share/man/man1/harrowfinch.1.gz" | col -b)
for option in $("$stage/usr/bin/harrowfinch" --help | grep -oP '^\s+\K-[-a-z, ]+?(?=\s{2})' | tr -d ,); do
    grep -qw -- "$option" <<<"$page" || { echo "the manual page lacks $option" >&2; exit 1; }
done

echo "== package: harrowfinch_${package_version}_amd64.deb"
rm -f "$dir"/harrowfinch*.deb "$dir"/harrowfinch*.ddeb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$root/$dir/harrowfinch_${package_version}_amd64.deb
ddeb=$root/$dir/harrowfinch-dbgsym_${package_version}_amd64.ddeb
echo "== package: lintian"
# Errors and warnings fail. The package carries no overrides; one would need its reason beside it.
lintian --fail-on error,warning --display-info "$deb"
echo "== package: stripped, debug symbols apart, hardened"
unpacked=$root/$dir/unpacked
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
binary=$unpacked/usr/bin/harrowfinch
[[ $(file -b "$binary") == *", stripped" ]] || { file "$binary" >&2; exit 1; }
build_id=$(readelf -n "$binary" | grep -oP 'Build ID: \K[0-9a-f]+')
[[ $(dpkg-deb -c "$ddeb") == *" ./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"* ]] ||
    { echo "$ddeb lacks the debug information of build ID $build_id" >&2; exit 1; }
[[ $(dpkg-deb -f "$ddeb" Package) == harrowfinch-dbgsym ]]
# Its md5sums name the file as installed, not where CPack staged it.
[[ $(dpkg-deb -I "$ddeb" md5sums) == *"  usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ]] ||
    { dpkg-deb -I "$ddeb" md5sums >&2; exit 1; }
# Debian 12's C start-up files carry no control-flow note, so no binary shows that protection.
hardening=$(hardening-check --nocfprotection "$binary" || true)
echo "$hardening"
for want in "Position Independent Executable: yes" "Stack protected: yes" \
    "Read-only relocations: yes" "Immediate binding: yes"; do
    grep -qF "$want" <<<"$hardening" || { echo "hardening-check: not \"$want\"" >&2; exit 1; }
done
grep -qE "Fortify Source functions: (yes|no, only unprotected functions found)" <<<"$hardening" ||
    { echo "hardening-check: fortify" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "Recommends: $(dpkg-deb -f "$deb" Recommends)"
# Debian 13 names some libraries for their 64-bit time (libcurl4t64).
for need in fonts-wine xdg-utils libqt6webenginewidgets6 libcurl4; do
    [[ ", $depends," =~ ,\ $need(t64)?[\ ,] ]] || { echo "Depends lacks $need" >&2; exit 1; }
done
[[ $(dpkg-deb -f "$deb" Recommends) == *qt6-wayland* ]]

if dpkg-query -W -f='${Status}' harrowfinch 2>/dev/null | grep -q "install ok installed"; then
    echo "harrowfinch is installed already; this stage installs and removes it itself" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=300 -y)
# Exactly what the install adds, so that exactly that is removed again.
mapfile -t added < <(apt-get -s install --no-install-recommends "$deb" | awk '/^Inst /{print $2}')
echo "installing: ${added[*]}"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    $SUDO "${apt[@]}" purge "${added[@]}" >/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
$SUDO "${apt[@]}" install --no-install-recommends "$deb" >/dev/null

echo "== installed: --version, man harrowfinch"
[[ $(/usr/bin/harrowfinch --version) == "Harrowfinch $version" ]]
# Minimal images tell dpkg to leave manual pages out.
if grep -qs '^path-exclude[= ]/usr/share/man/' /etc/dpkg/dpkg.cfg.d/*; then
    echo "dpkg leaves manual pages out on this machine: man harrowfinch not tried"
else
    [[ $(man -w harrowfinch) == /usr/share/man/man1/harrowfinch.1.gz ]]
    [[ $(MANWIDTH=80 man harrowfinch | col -b) == *"harrowfinch --help | --version"* ]]
fi

# The installed program gets a home of its own: the run leaves nothing behind.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
    XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

echo "== installed: under Xvfb with openbox, --about --settings"
# The main window and the two dialogs the options ask for must be mapped within 60 s.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    openbox & wm=$!
    harrowfinch --about --settings & app=$!
    viewable() { xwininfo -name "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
    for _ in $(seq 120); do
        if viewable "$0" && viewable About && viewable "Facebook App Settings"; then
            echo "main window, About and Facebook App Settings shown"
            kill $app $wm; wait
            exit 0
        fi
        kill -0 $app 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
        sleep 0.5
    done
    echo "no main window within 60 s" >&2; xwininfo -root -tree >&2
    kill $app $wm; exit 1' "$title"

echo "== installed: under weston (headless), Wayland"
socket=harrowfinch-test
weston --backend=headless-backend.so --socket=$socket --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 40); do [[ -S $XDG_RUNTIME_DIR/$socket ]] && break; sleep 0.25; done
[[ -S $XDG_RUNTIME_DIR/$socket ]] || { cat "$work/weston.log" >&2; exit 1; }
# The protocol log tells when the main window is up: its toplevel carries the title, and the
# surface behind it receives a drawn buffer. Objects read interface@id up to libwayland 1.22
# (Debian 12), interface#id from 1.23 (Debian 13).
log=$work/wayland.log
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 harrowfinch 2>"$log" >/dev/null &
app=$!
pids+=($app)
up() {
    local t x s
    t=$(grep -oP 'xdg_toplevel[@#]\K[0-9]+(?=\.set_title\("'"$title"'"\))' "$log" | head -1)
    [[ -n $t ]] || return 1
    x=$(grep -oP 'xdg_surface[@#]\K[0-9]+(?=\.get_toplevel\(new id xdg_toplevel[@#]'"$t"'\))' "$log" | head -1)
    s=$(grep -oP 'get_xdg_surface\(new id xdg_surface[@#]'"$x"', wl_surface[@#]\K[0-9]+' "$log" | head -1)
    grep -qE "wl_surface[@#]$s\.attach\(wl_buffer[@#]" "$log"
}
for _ in $(seq 120); do
    up && break
    kill -0 $app 2>/dev/null || break
    sleep 0.5
done
up || { echo "no main window on Wayland within 60 s" >&2; grep -v '^\[' "$log" | tail -20 >&2; exit 1; }
echo "main window drawn on Wayland"
kill $app
