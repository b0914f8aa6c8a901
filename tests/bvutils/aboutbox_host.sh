#!/usr/bin/env bash
# The about box in a plain C host: BAboutBox returns at once and the box lives on the library's
# own GUI thread while the host's thread only waits for input. Offscreen: the call returns, the
# box's threads start, and the host ends cleanly with the box still animating. With --x11, on a
# private X display: the box shows, its picture moves, "OK" closes it, another call opens it
# again, and the host ends with it open. Either way the host leaves nothing on its stderr (offscreen,
# but for Qt's note that the offscreen plugin cannot raise windows).
#   aboutbox_host.sh ABOUTBOX_HOST LIBBVUTILS [--x11]
set -u
host=$1 lib=$2 mode=${3:-}
fail() { echo "FAIL: $*"; exit 1; }
# In the sanitizer build: the leak checker keeps its list of suppressions used to itself, and
# unwinds allocations fully, through Qt's frames that tests/lsan.supp names.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

if [ "$mode" = "--x11" ]; then
  for tool in xvfb-run xauth xdotool import; do
    command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
  done
  # The same steps on a private X display, which xvfb-run starts for them.
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$host" "$lib" --on-x11
fi
if [ "$mode" = "--on-x11" ]; then
  export QT_QPA_PLATFORM=xcb
fi

work=$(mktemp -d)
cleanup() {
  exec {to}>&- 2>/dev/null
  [ -n "${hostpid:-}" ] && kill "$hostpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run HOME=$work XDG_CONFIG_HOME=$work/config

mkfifo "$work/in" "$work/out"
"$host" "$lib" <"$work/in" >"$work/out" 2>"$work/stderr" & hostpid=$!
exec {to}>"$work/in" {from}<"$work/out"

expect() {
  local line
  IFS= read -r -t 20 line <&"$from" || fail "no '$1' from the host"
  [ "$line" = "$1" ] || fail "expected '$1', got '$line'"
}

# The visible about boxes of the host.
boxes() { xdotool search --onlyvisible --pid "$hostpid" --name '^About Brenvik Works\.\.\.$' 2>/dev/null; }
wait_boxes() {
  local want=$1
  for _ in $(seq 100); do
    [ "$(boxes | wc -l)" = "$want" ] && return 0
    sleep 0.1
  done
  fail "expected $want about box(es), found $(boxes | wc -l)"
}
# A part of the box right of the credits: it changes as the tile drifts.
shot() { import -window "$1" -crop 60x40+190+62 +repage rgb:- 2>/dev/null | md5sum; }

expect RETURNED
# The host's thread, the library's GUI thread and the box's scroller.
for _ in $(seq 100); do
  [ "$(ls /proc/$hostpid/task | wc -l)" -ge 3 ] && break
  sleep 0.1
done
[ "$(ls /proc/$hostpid/task | wc -l)" -ge 3 ] || fail "the box's threads did not start"

if [ "$mode" = "--on-x11" ]; then
  wait_boxes 1
  win=$(boxes)
  first=$(shot "$win")
  moved=
  for _ in $(seq 50); do
    [ "$(shot "$win")" != "$first" ] && { moved=1; break; }
    sleep 0.1
  done
  [ -n "$moved" ] || fail "the box's picture does not move"

  # "OK" at (216, 120), 78 x 24 in the client area.
  xdotool mousemove --window "$win" 255 132 click 1
  wait_boxes 0
  echo again >&"$to"; expect AGAIN
  wait_boxes 1
fi

# End of input: the host ends with the box open and its scroller running.
exec {to}>&-
for _ in $(seq 100); do kill -0 "$hostpid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$hostpid" 2>/dev/null && fail "the host did not end with the box open"
wait "$hostpid"; rc=$?; hostpid=
[ "$rc" = 0 ] || fail "the host ended with $rc"
grep -vx 'This plugin does not support raise()' "$work/stderr" >"$work/stderr.unexpected"
[ -s "$work/stderr.unexpected" ] && fail "the host wrote to stderr: $(cat "$work/stderr.unexpected")"
echo "passed"
