#!/usr/bin/env bash
# The checks of clean_root.sh, run by mmdebstrap as a hook on a fresh minimal system at ROOT that
# holds the packages in /tmp/debs and the C program of tests/install/consumer in /tmp/consumer:
#  1. libbvutils1 and libbvutils-dev alone (no editor pulled in): ldconfig knows the library (its
#     trigger ran), and a C program builds through pkg-config and through find_package(bvutils)
#     from the system's default paths, and its call reaches the desktop's opener;
#  2. `apt-get install ./quillon_*.deb ./libbvutils1_*.deb`: the editor answers --version, and on
#     a private X display of the host shows its main window alone (no error box), with its sound
#     library loaded from /usr and its start sound played, and closes with exit code 0;
#  3. purging the three packages leaves none of their files, and ldconfig forgets the library.
#   clean_root_checks.sh ROOT VERSION PACKAGE-VERSION
set -u
root=$1 version=$2 package_version=$3
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../support/session.sh"
begin_session
ok() { echo "ok: $*"; }

arch=$(dpkg --print-architecture)
lib=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb() { echo "/tmp/debs/$1_${package_version}_$arch.deb"; }
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
inside() { chroot "$root" /usr/bin/env -i PATH=$path HOME=/root LANG=C.UTF-8 "$@"; }
apt_get() {
  inside DEBIAN_FRONTEND=noninteractive apt-get -y -q --no-install-recommends "$@" \
    >"$work/apt.log" 2>&1 || fail "apt-get $*: $(tail -5 "$work/apt.log")"
}
knows_library() { inside ldconfig -p | grep -q 'libbvutils\.so\.1 '; }

# A stand-in opener records each request's arguments (NUL-separated) in /tmp/opened/N.
mkdir -p "$root/tmp/opened"
cat >"$root/usr/local/bin/xdg-open" <<'OPENER'
#!/bin/sh
n=$(($(ls /tmp/opened | wc -l) + 1))
printf '%s\0' "$@" > "/tmp/opened/.$n" && mv "/tmp/opened/.$n" "/tmp/opened/$n"
OPENER
chmod 755 "$root/usr/local/bin/xdg-open"
# Waits for the opener's request number $1 and checks it was exactly the one argument $2.
opened() {
  for _ in $(seq 100); do [ -f "$root/tmp/opened/$1" ] && break; sleep 0.1; done
  cmp -s "$root/tmp/opened/$1" <(printf '%s\0' "$2")
}

# 1. The library on its own.
apt_get install "$(deb libbvutils1)" "$(deb libbvutils-dev)"
inside dpkg-query -W quillon >/dev/null 2>&1 && fail "installing the library installed the editor"
knows_library || fail "ldconfig does not know libbvutils.so.1 after the install"
# shellcheck disable=SC2016
inside sh -c 'cc -Wall -Werror -o /tmp/consumer-pc /tmp/consumer/consumer.c $(pkg-config --cflags --libs bvutils)' \
  >"$work/cc.log" 2>&1 || fail "the C program does not build through pkg-config: $(tail -5 "$work/cc.log")"
inside QT_QPA_PLATFORM=offscreen /tmp/consumer-pc "https://example.org/pc" >/dev/null 2>&1 ||
  fail "the pkg-config build's call failed"
opened 1 "https://example.org/pc" || fail "the pkg-config build's address did not reach the opener"
{ inside cmake -S /tmp/consumer -B /tmp/consumer-cmake && inside cmake --build /tmp/consumer-cmake; } \
  >"$work/cmake.log" 2>&1 ||
  fail "the C program does not build through find_package(bvutils): $(tail -5 "$work/cmake.log")"
inside QT_QPA_PLATFORM=offscreen /tmp/consumer-cmake/consumer "https://example.org/cmake" >/dev/null 2>&1 ||
  fail "the CMake build's call failed"
opened 2 "https://example.org/cmake" || fail "the CMake build's address did not reach the opener"
ok "the library alone: C programs built through pkg-config and find_package run"

# 2. The editor, installed as the README says.
apt_get install "$(deb quillon)" "$(deb libbvutils1)"
out=$(inside quillon --version) || fail "--version failed"
[ "$out" = "quillon $version" ] || fail "--version said '$out'"

# The root shares the host's network, and with it the X server's abstract socket.
start_display
# The sounds go to ALSA's null device through its file plugin, which keeps what was played.
cat >"$root/root/.asoundrc" <<'ALSA'
pcm.captured {
  type file
  slave.pcm "null"
  file "/tmp/sound.raw"
  format "raw"
}
ALSA
mkdir -m 700 "$root/tmp/run"
# Started without the function, so that $! is the editor itself.
chroot "$root" /usr/bin/env -i PATH=$path HOME=/root LANG=C.UTF-8 DISPLAY="$DISPLAY" \
  XDG_RUNTIME_DIR=/tmp/run QUILLON_SOUND_DEVICE=captured /usr/bin/quillon >"$work/quillon.log" 2>&1 &
app=$!
win=$(window_named "$app" "无标题 - Quillon $version" 30) ||
  fail "the installed editor showed no main window: $(tail -5 "$work/quillon.log")"
window_count_is "$app" 1 || fail "the editor shows more than its main window (an error box?)"
grep -q "$lib/quillon/libVelaRes.so\$" "/proc/$app/maps" || fail "the sound library is not loaded from $lib/quillon"
for _ in $(seq 100); do [ -s "$root/tmp/sound.raw" ] && break; sleep 0.1; done
[ -s "$root/tmp/sound.raw" ] || fail "no sound was played at start"
# The frame's close button ends it.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --window "$win" $((WIDTH - 10)) 3 click 1
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the close button did not end the editor"
wait "$app"
rc=$? app=
[ "$rc" = 0 ] || fail "the editor's exit code was $rc"
ok "the editor: --version, its window, its start sound, closed"

# 3. Purged, nothing of them stays.
apt_get purge quillon libbvutils-dev libbvutils1
for f in /usr/bin/quillon "$lib/quillon" "$lib/libbvutils.so.1" "$lib/libbvutils.so" \
         /usr/include/bvutils.h "$lib/pkgconfig/bvutils.pc" "$lib/cmake/bvutils" \
         /usr/share/doc/quillon /usr/share/doc/libbvutils1 /usr/share/doc/libbvutils-dev; do
  if [ -e "$root$f" ] || [ -L "$root$f" ]; then fail "$f is left after the purge"; fi
done
knows_library && fail "ldconfig still lists libbvutils.so.1 after the purge"
ok "purged without a trace"
