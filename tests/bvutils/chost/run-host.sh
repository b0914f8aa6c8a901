#!/usr/bin/env bash
# Runs the C host program against the library with a fake xdg-open first on PATH that records
# each start's arguments (NUL-separated) in captures/open-N.
#   run-host.sh BVHOST LIBBVUTILS [--x11]
# With --x11 it runs on a private X display and checks, from the X server, the opacity that
# BSetAlpha gave the splash window. Either way the host's run leaves nothing on its stderr: a C
# host's terminal is its own (offscreen, Qt's note that the offscreen plugin cannot raise windows
# is let pass).
set -u
host=$1 lib=$2 mode=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/session.sh"
begin_session
# In the sanitizer build: the leak checker keeps its list of suppressions used to itself, and
# unwinds allocations fully, through Qt's frames that tests/lsan.supp names.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
mkdir -p "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run HOME=$work XDG_CONFIG_HOME=$work/config
fake_opener
cd "$work"

# Everything the host wrote to stderr, shown; fails when it wrote anything.
quiet_stderr() {
  grep -vx 'This plugin does not support raise()' "$work/stderr" >"$work/stderr.unexpected"
  [ -s "$work/stderr.unexpected" ] || return 0
  echo "FAIL: the host wrote to stderr:"
  cat "$work/stderr.unexpected"
  return 1
}

if [ "$mode" != "--x11" ]; then
  "$host" "$lib" "$work/captures" 2>"$work/stderr"
  rc=$?
  quiet_stderr || exit 1
  exit $rc
fi

for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
start_display
export QT_QPA_PLATFORM=xcb

# The host talks to us through two pipes of our own (a coprocess's descriptors vanish the moment
# it ends, even while its last lines are still to be read). Both ends open them in the same order.
mkfifo "$work/from-host" "$work/to-host"
"$host" "$lib" "$work/captures" --x11 >"$work/from-host" <"$work/to-host" 2>"$work/stderr" &
hostpid=$!
exec {from_host}<"$work/from-host" {to_host}>"$work/to-host"
status=ok
while IFS= read -r line <&"$from_host"; do
  echo "$line"
  [ "$line" = "ALPHA-SET" ] || continue
  # 128 of 255, as the window system's 32-bit opacity.
  want=$((128 * 0xFFFFFFFF / 255))
  got=
  for _ in $(seq 50); do
    for w in $(xdotool search --name '^Loading\.\.\.$' 2>/dev/null); do
      v=$(xprop -id "$w" _NET_WM_WINDOW_OPACITY 2>/dev/null | sed -n 's/.*= //p')
      [ -n "$v" ] && got=$v
    done
    [ -n "$got" ] && break
    sleep 0.1
  done
  echo "opacity on the X server: ${got:-none}"
  if [ "$got" != "$want" ]; then
    echo "FAIL: opacity on the X server is '${got}', expected $want"
    status=fail
  fi
  echo ok >&"$to_host"
done
wait "$hostpid"; rc=$?
quiet_stderr || status=fail
[ "$status" = ok ] || exit 1
exit $rc
