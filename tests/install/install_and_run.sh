#!/usr/bin/env bash
# Installs the build into a temporary prefix through DESTDIR and uses it from there only:
#  - the installed layout (SONAME, RUNPATHs, header, pkg-config, CMake package, desktop files);
#  - desktop-file-validate, appstreamcli and man check the desktop entry, metainfo and manual;
#  - a plain C program builds against bvutils through pkg-config alone, and through
#    find_package(bvutils), and its call reaches the desktop's opener;
#  - --help and --version answer with no display at all;
#  - under a private X display the installed program starts with its icon, plays its start sound
#    from the installed sound library (through ALSA's null device, captured by ALSA's file
#    plugin), opens the installed help page from the menu (the opener is captured), and closes.
#   install_and_run.sh BUILD-DIR SOURCE-DIR VERSION APP-ID LIBDIR [C-FLAGS]
# LIBDIR is the libraries' folder under the prefix (lib/<multiarch> on Debian). C-FLAGS go to the C
# programs' builds (a sanitized library needs sanitized programs).
set -u
build=$1 source=$2 version=$3 appid=$4 libdir=$5 cflags=${6:-}

source "$(dirname "$0")/../support/session.sh"
begin_session

# A prefix other than the configured one: the install must follow it.
prefix=/opt/quillon-e2e
export DESTDIR=$work/root
root=$DESTDIR$prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(tail -5 "$work/install.log")"

# 1. The layout.
for f in bin/quillon "$libdir/quillon/libplatformbase.so" "$libdir/quillon/libwinservice.so" \
         "$libdir/quillon/libtoolkit.so" "$libdir/quillon/libtextbuffer.so" \
         "$libdir/quillon/libVelaRes.so" "$libdir/libbvutils.so" "$libdir/libbvutils.so.1" \
         include/bvutils.h "$libdir/pkgconfig/bvutils.pc" "$libdir/cmake/bvutils/bvutilsConfig.cmake" \
         "$libdir/cmake/bvutils/bvutilsConfigVersion.cmake" share/doc/quillon/Quillon.html \
         "share/applications/$appid.desktop" "share/metainfo/$appid.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$appid.svg" share/man/man1/quillon.1.gz; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$root/share/icons/hicolor/${size}x${size}/apps/$appid.png" ] || fail "no ${size}px icon"
done
dynamic() { readelf -d "$1" | sed -n "s/.*($2).*\[\(.*\)\]/\1/p"; }
lib=$root/$libdir
[ "$(dynamic "$lib/libbvutils.so.1" SONAME)" = libbvutils.so.1 ] || fail "SONAME of bvutils"
[ "$(dynamic "$root/bin/quillon" RUNPATH)" = "\$ORIGIN/../$libdir/quillon:\$ORIGIN/../$libdir" ] ||
  fail "RUNPATH of the program: $(dynamic "$root/bin/quillon" RUNPATH)"
[ "$(dynamic "$lib/libbvutils.so.1" RUNPATH)" = '$ORIGIN/quillon' ] ||
  fail "RUNPATH of bvutils: $(dynamic "$lib/libbvutils.so.1" RUNPATH)"
grep -qx "prefix=$prefix" "$lib/pkgconfig/bvutils.pc" || fail "bvutils.pc: $(cat "$lib/pkgconfig/bvutils.pc")"

# 2. The desktop files and the manual, as the desktop's own tools read them.
desktop-file-validate "$root/share/applications/$appid.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/share/metainfo/$appid.metainfo.xml" || fail "appstreamcli validate"
grep -q "version=\"$(echo "$version" | tr 'A-Z ' 'a-z~')\"" "$root/share/metainfo/$appid.metainfo.xml" ||
  fail "the metainfo's release is not the program's version"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
           "$root/share/man/man1/quillon.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page: $warnings"

# A fake opener first on PATH records each request's arguments.
fake_opener
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_RUNTIME_DIR=$work/run
# Waits for the opener's request number $1 and checks it was exactly the one argument $2.
opened() {
  for _ in $(seq 100); do [ -f "$work/captures/open-$1" ] && break; sleep 0.1; done
  cmp -s "$work/captures/open-$1" <(printf '%s\0' "$2")
}

# 3. Another program of ours, through pkg-config alone and through the CMake package.
export PKG_CONFIG_PATH=$lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$DESTDIR
# shellcheck disable=SC2046
cc -Wall -Werror $cflags -o "$work/consumer" "$source/tests/install/consumer/consumer.c" \
   $(pkg-config --cflags --libs bvutils) || fail "the C program does not build through pkg-config"
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH=$lib "$work/consumer" "https://example.org/a?b=1" ||
  fail "the pkg-config build's call failed"
opened 1 "https://example.org/a?b=1" || fail "the pkg-config build's address did not reach the opener"
cmake -S "$source/tests/install/consumer" -B "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$root" \
  -DCMAKE_C_FLAGS="$cflags" >"$work/consumer.log" 2>&1 && cmake --build "$work/consumer-cmake" >>"$work/consumer.log" 2>&1 ||
  fail "the C program does not build through find_package(bvutils): $(tail -5 "$work/consumer.log")"
QT_QPA_PLATFORM=offscreen "$work/consumer-cmake/consumer" "https://example.org/c" ||
  fail "the CMake build's call failed"
opened 2 "https://example.org/c" || fail "the CMake build's address did not reach the opener"

# 4. The terminal answers, with no display to open a window on.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/quillon" --version) ||
  fail "--version failed"
[ "$out" = "quillon $version" ] || fail "--version said '$out'"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/quillon" --help) ||
  fail "--help failed"
case $out in "Usage: quillon [FILE]"*) ;; *) fail "--help said '$out'" ;; esac

# 5. The installed program on a private X display.
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
unset QT_QPA_PLATFORM
start_display

# The sounds go to ALSA's null device through its file plugin, which keeps what was played.
cat > "$HOME/.asoundrc" <<ALSA
pcm.captured {
  type file
  slave.pcm "null"
  file "$work/sound.raw"
  format "raw"
}
ALSA
export QUILLON_SOUND_DEVICE=captured

"$root/bin/quillon" & app=$!
win=
for _ in $(seq 100); do
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "无标题 - Quillon $version" ] && win=$w
  done
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "the installed program showed no main window"
count=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l)
[ "$count" = 1 ] || fail "expected only the main window (no error box), found $count windows"
xprop -id "$win" _NET_WM_ICON | grep -q '_NET_WM_ICON(CARDINAL) = ' || fail "the window has no icon"
# A task bar on X11 matches the window to its desktop entry through the window's class.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$root/share/applications/$appid.desktop")
xprop -id "$win" WM_CLASS | grep -q "\"$wmclass\"\$" || fail "WM_CLASS $(xprop -id "$win" WM_CLASS) is not '$wmclass'"

# Everything it loaded of ours came from the installed tree, the sound library included.
maps=$(cat "/proc/$app/maps")
grep -qF "$lib/quillon/libVelaRes.so" <<<"$maps" || fail "the installed sound library is not loaded"
grep -F "$build/" <<<"$maps" && fail "the installed program loaded files of the build tree"
for _ in $(seq 100); do [ -s "$work/sound.raw" ] && break; sleep 0.1; done
[ -s "$work/sound.raw" ] || fail "no sound was played at start"

# Help: the fifth button of the menu column opens the help level, whose first button the page.
eval "$(xdotool getwindowgeometry --shell "$win")"
# The second click reaches the program after the first has changed the level.
xdotool mousemove --window "$win" 48 201 click 1
xdotool mousemove --window "$win" 48 109 click 1
opened 3 "$root/share/doc/quillon/Quillon.html" ||
  fail "the help page was not opened from its installed place: $(tr '\0' ' ' <"$work/captures/open-3" 2>/dev/null)"

# The frame's close button ends it.
xdotool mousemove --window "$win" $((WIDTH - 10)) 3 click 1
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the close button did not end the program"
wait "$app"; rc=$?; app=""
[ "$rc" = 0 ] || fail "exit code $rc"

echo "1 passed, 0 failed"
