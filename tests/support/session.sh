# Sourced by the scripts that run real programs: a temporary folder that goes away with the
# script, a private X display, waits on windows, and a stand-in for the desktop's opener.

# Makes $work and arranges that, when the script ends, the program under test ($app) and the
# X server ($xpid) are stopped and $work is removed. fail reports and ends the script.
begin_session() {
  work=$(mktemp -d)
  trap end_session EXIT
}
end_session() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null
  [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
fail() { echo "FAIL: $*"; exit 1; }

# Starts Xvfb on a display number it picks itself and returns once the server says it is ready;
# a server that does not come up ends the test with its own last words, not with a missing window.
# -noreset: an X server resets when its last client leaves, and a program started in that moment
# cannot connect (it happened when one case ended every copy and the next started one at once).
start_display() {
  local fifo=$work/displayfd n=
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$fifo" \
    >"$work/xvfb.log" 2>&1 &
  xpid=$!
  read -r -t 30 n <"$fifo"
  if [ -z "$n" ]; then
    echo "FAIL: the X display did not start: $(tail -3 "$work/xvfb.log")"
    exit 1
  fi
  export DISPLAY=:$n
}

# Waits up to ten seconds (or $3 seconds) for a visible window of process $1 whose name is
# exactly $2; prints its id.
window_named() {
  local pid=$1 name=$2 w
  for _ in $(seq $((${3:-10} * 10))); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$name" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# Waits up to ten seconds until process $1 shows exactly $2 visible windows.
window_count_is() {
  for _ in $(seq 100); do
    [ "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l)" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# Puts a stand-in xdg-open first on PATH that records each request's arguments (NUL-separated)
# in $work/captures/open-N.
fake_opener() {
  mkdir -p "$work/bin" "$work/captures"
  cat > "$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
dir=$(dirname "$0")/../captures
n=$(($(ls "$dir" | wc -l) + 1))
printf '%s\0' "$@" > "$dir/.open-$n" && mv "$dir/.open-$n" "$dir/open-$n"
OPENER
  chmod +x "$work/bin/xdg-open"
  export PATH=$work/bin:$PATH
}

# Starts the accessibility bus with launcher $1 (its log in $work/bus.log, its pid in $bus) and
# returns once it is enabled for the programs started after it.
start_accessibility_bus() {
  "$1" --launch-immediately >"$work/bus.log" 2>&1 & bus=$!
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
      org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
      variant:boolean:true >/dev/null 2>&1 && break
    sleep 0.1
  done
}
