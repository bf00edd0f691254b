#!/usr/bin/env bash
# debian13.sh [CMD [ARGS...]]: runs CMD (default: a shell) in this tree inside a minimal Debian 13
# ("trixie") system of its own, as root, with this tree's files copied in.
#
# The system is made with debootstrap from the archive this machine's apt uses (debootstrap's
# default where none is configured) and kept in $HARROWFINCH_DEBIAN13_ROOT (default
# /var/cache/harrowfinch/debian13), so later runs reuse its packages and its build folders; where
# that folder cannot be made, the system is made in a temporary folder and removed at the end.
# Inside, the tree is /build/harrowfinch, made anew for each run from this tree's files as they
# are here (committed or not, less what git ignores), so every build there starts clean. Other
# users can read it, as they can a clone here (the suites run some children as nobody). Needs
# root (chroot and mounts).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD

if [[ $(id -u) -ne 0 ]]; then
    echo "debian13.sh: needs root (debootstrap, chroot, mounts)" >&2
    exit 1
fi

root=${HARROWFINCH_DEBIAN13_ROOT:-/var/cache/harrowfinch/debian13}
temporary=false
if ! mkdir -p "$(dirname "$root")" 2>/dev/null || [[ ! -w $(dirname "$root") ]]; then
    root=$(mktemp -d "${TMPDIR:-/tmp}/harrowfinch-debian13.XXXXXX")/root
    temporary=true
fi

# One run at a time in a kept system: a second would remove the tree the first builds in.
exec 8>"$root.lock"
if ! flock -n 8; then
    echo "debian13.sh: waiting for another run in $root"
    flock 8
fi

mounted=()
cleanup() {
    local m
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        m=${mounted[i]}
        umount -R "$m" 2>/dev/null || umount -lR "$m" 2>/dev/null || true
    done
    if $temporary; then
        rm -rf --one-file-system "$(dirname "$root")"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The archive this machine's apt uses for Debian itself (not its security or other archives).
mirror() {
    local uri
    uri=$(grep -hsE '^(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources |
        grep -oE 'https?://[^ ]+/debian/?( |$)' | grep -v security | head -1 || true)
    echo "${uri%% }"
}

if [[ $(. "$root/etc/os-release" 2>/dev/null && echo "${VERSION_ID:-}") != 13 ]]; then
    echo "debian13.sh: making a minimal Debian 13 system in $root"
    rm -rf --one-file-system "$root.new"
    debootstrap --variant=minbase trixie "$root.new" $(mirror) >"$root.log" 2>&1 ||
        { tail -20 "$root.log" >&2; exit 1; }
    rm -rf --one-file-system "$root"
    mv "$root.new" "$root"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

for fs in proc sys dev; do
    mountpoint -q "$root/$fs" && continue
    case $fs in
    proc) mount -t proc proc "$root/proc" ;;
    *) mount --rbind "/$fs" "$root/$fs" && mount --make-rslave "$root/$fs" ;;
    esac
    mounted+=("$root/$fs")
done
# The browser engine's shared memory and the tests' runtime folders, fresh for each run.
mkdir -p "$root/run"
mount -t tmpfs -o mode=755 tmpfs "$root/run" && mounted+=("$root/run")

tree=$root/build/harrowfinch
rm -rf --one-file-system "$tree"
mkdir -p -m 755 "$tree"
git -C "$src" ls-files -z --cached --others --exclude-standard |
    (cd "$src" && tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$tree"

(($# > 0)) || set -- bash
# Only what the commands inside need from this environment; the rest stays out.
pass=()
for name in CI TERM FUZZ_SECONDS SOURCE_DATE_EPOCH; do
    [[ -n ${!name:-} ]] && pass+=("$name=${!name}")
done
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    "${pass[@]}" bash -c 'cd /build/harrowfinch && exec "$@"' debian13 "$@"
