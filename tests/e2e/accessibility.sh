#!/usr/bin/env bash
# The real program as a screen reader meets it, on a private accessibility bus beside a private X
# display. A listener registered for text changes, as readers register, watches while text is
# deleted in every way there is: the program lives and each removal is told with its text.
#   accessibility.sh PATH-TO-QUILLON
set -u
exe=$1
launcher=
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$l" ] && launcher=$l && break
done
for tool in Xvfb xdotool dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
[ -n "$launcher" ] || { echo "skip: at-spi2-core is not installed"; exit 77; }
client="/usr/bin/python3 $(cd "$(dirname "$0")" && pwd)/atspi_client.py"
$client check 2>/dev/null || { echo "skip: the accessibility client library is not installed"; exit 77; }

# A D-Bus session of our own, so that nothing of the desktop's bus is touched.
if [ -z "${QUILLON_PRIVATE_BUS:-}" ]; then
  QUILLON_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

. "$(dirname "$0")/../support/session.sh"
begin_session
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
title="Quillon 0.9.0 RC1"
failures=0
fail() { echo "FAIL ($case): $*"; failures=$((failures + 1)); }
stop() { echo "FAIL ($case): $*"; exit 1; }

start_display
"$launcher" --launch-immediately >"$work/bus.log" 2>&1 & bus=$!
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >/dev/null 2>&1 && break
  sleep 0.1
done
$client listen "$work/events" & listener=$!
trap 'kill $listener $bus 2>/dev/null; end_session' EXIT
for _ in $(seq 100); do grep -q '^ready' "$work/events" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$work/events" || stop "the listener did not start"

# Waits up to ten seconds for a new line of the events that matches $1 (a whole-line regular
# expression), counting from line $2.
event_after() {
  for _ in $(seq 100); do
    tail -n +"$(($2 + 1))" "$work/events" | grep -qxE "$1" && return 0
    sleep 0.1
  done
  return 1
}
events() { wc -l <"$work/events"; }
keys() { keys_to "$win" "$@"; }
keys_to() { local w=$1; shift; xdotool windowfocus --sync "$w" key --delay 60 "$@"; }


# 1. Deletions, while the reader listens: keys | the removal told (position|length|text).
printf 'abc def\nghi\n' > "$work/a.txt"
case=start
"$exe" "$work/a.txt" & app=$!
win=$(window_named "$app" "a.txt - $title") || stop "no window"
while IFS='|' read -r case setup action removal; do
  n=$(events)
  # shellcheck disable=SC2086
  [ -z "$setup" ] || keys $setup
  n=$(events)
  # shellcheck disable=SC2086
  keys $action
  event_after "object:text-changed:delete\|$removal" "$n" ||
    fail "no removal '$removal' told: $(tail -n +"$((n + 1))" "$work/events" | tr '\n' ' ')"
  kill -0 "$app" 2>/dev/null || stop "the program died"
done <<'TABLE'
BackSpace|End|BackSpace|6\|1\|f
Delete|Home|Delete|0\|1\|a
Cut|shift+End|ctrl+x|0\|5\|bc de
typing over a selection|Down Home shift+End|z|1\|3\|ghi
New on an unmodified document|ctrl+s|ctrl+n|0\|3\| {3}
TABLE
kill "$app"; wait "$app" 2>/dev/null; app=""

[ "$failures" = 0 ] || exit 1
echo "1 passed, 0 failed"
