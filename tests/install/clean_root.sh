#!/usr/bin/env bash
# Installs the Debian packages into a clean system and uses them from there. mmdebstrap makes a
# minimal system of the host's release from the host's package sources, with only a compiler,
# pkg-config and CMake added, and clean_root_checks.sh works in it before it is thrown away:
# apt-get installs the packages, pulling their dependencies from the archive, and the library, the
# C programs built against it and the editor run from /usr. The archive's packages are kept in a
# cache folder between runs, so that only the first run downloads them.
#   clean_root.sh BUILD-DIR SOURCE-DIR VERSION PACKAGE-VERSION
# The root is made as root, or without it in user namespaces (mmdebstrap's unshare mode).
set -u
build=$1 source=$2 version=$3 package_version=$4
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../support/session.sh"
begin_session

for tool in mmdebstrap Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
mode=root
if [ "$(id -u)" != 0 ]; then
  mode=unshare
  grep -q "^$(id -un):" /etc/subuid 2>/dev/null ||
    { echo "skip: neither root nor subordinate user ids for a user namespace"; exit 77; }
fi

mkdir "$work/debs"
bash "$source/packaging/debian/make-debs" "$build" "$work/debs" "$package_version" \
  >"$work/make-debs.log" 2>&1 || fail "make-debs: $(tail -20 "$work/make-debs.log")"

# The host's release and its package sources, as apt reads them.
# shellcheck disable=SC1091
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || fail "/etc/os-release names no release"
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  if [ -f "$f" ] && grep -q '^[^#[:space:]]' "$f"; then sources+=("$f"); fi
done
[ ${#sources[@]} -gt 0 ] || fail "the host has no package sources"

cache=${XDG_CACHE_HOME:-${HOME:-$work}/.cache}/quillon/clean-root-debs
mkdir -p "$cache"

# The hooks run on the host with the new root as "$1" (mode root), or in the user namespace
# (mode unshare); the checks come before the cache is filled, so a failed run fills nothing.
mmdebstrap --mode="$mode" --variant=apt --include=gcc,libc6-dev,pkg-config,cmake,make \
  --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
  --setup-hook="sync-in $cache/ /var/cache/apt/archives/" \
  --customize-hook="copy-in $work/debs $source/tests/install/consumer /tmp" \
  --customize-hook="bash $here/clean_root_checks.sh \"\$1\" '$version' $package_version" \
  --customize-hook="sync-out /var/cache/apt/archives/ $cache/" \
  "$suite" /dev/null "${sources[@]}" >"$work/mmdebstrap.log" 2>&1
rc=$?
grep -E '^(ok|FAIL): ' "$work/mmdebstrap.log"
[ $rc = 0 ] || fail "mmdebstrap (exit $rc): $(grep -v '^I: ' "$work/mmdebstrap.log" | tail -20)"
echo "1 passed, 0 failed"
