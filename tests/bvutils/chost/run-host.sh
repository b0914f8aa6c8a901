#!/usr/bin/env bash
# Runs the C host program against the library with a fake xdg-open first on PATH that records
# each start's arguments (NUL-separated) in captures/open-N.
#   run-host.sh BVHOST LIBBVUTILS [--x11]
# With --x11 it runs on a private X display and checks, from the X server, the opacity that
# BSetAlpha gave the splash window.
set -u
host=$1 lib=$2 mode=${3:-}
work=$(mktemp -d)
cleanup() {
  [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin" "$work/captures" "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run HOME=$work XDG_CONFIG_HOME=$work/config
cat > "$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
dir=$(dirname "$0")/../captures
n=$(($(ls "$dir" | wc -l) + 1))
printf '%s\0' "$@" > "$dir/.open-$n" && mv "$dir/.open-$n" "$dir/open-$n"
OPENER
chmod +x "$work/bin/xdg-open"
export PATH=$work/bin:$PATH
cd "$work"

if [ "$mode" != "--x11" ]; then
  exec "$host" "$lib" "$work/captures"
fi

for tool in Xvfb xdotool xprop xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
n=$((500 + RANDOM % 300)); while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
export DISPLAY=:$n QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

coproc HOST { "$host" "$lib" "$work/captures" --x11; }
hostpid=$HOST_PID
status=ok
while IFS= read -r line <&"${HOST[0]}"; do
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
  echo ok >&"${HOST[1]}"
done
wait "$hostpid"; rc=$?
[ "$status" = ok ] || exit 1
exit $rc
