#!/usr/bin/env bash
# The program at home on a Wayland desktop: started natively on a headless compositor, it shows
# its window at its size, takes text, saves, shows the pop-up menu and a question, closes with
# its size stored (and a position stored elsewhere kept), and starts again at the stored size.
# Without a keyboard to send on a headless compositor, it is driven as a screen reader drives it,
# through the accessibility bus.
#   wayland.sh PATH-TO-QUILLON
set -u
exe=$1
launcher=
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$l" ] && launcher=$l && break
done
for tool in weston dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "skip: Qt's Wayland plugin is not installed"; exit 77; }
[ -n "$launcher" ] || { echo "skip: at-spi2-core is not installed"; exit 77; }
client="/usr/bin/python3 $(cd "$(dirname "$0")" && pwd)/atspi_client.py"
$client check 2>/dev/null || { echo "skip: the accessibility client library is not installed"; exit 77; }

if [ -z "${QUILLON_PRIVATE_BUS:-}" ]; then
  QUILLON_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

. "$(dirname "$0")/../support/session.sh"
work=$(mktemp -d)
app= weston= bus=
trap 'kill $app $weston $bus 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
stop() { echo "FAIL: $*"; exit 1; }

export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run XDG_STATE_HOME=$work/state
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=quillon-test --idle-time=0 --width=1280 \
  --height=1024 >"$work/weston.log" 2>&1 & weston=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/quillon-test" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/quillon-test" ] || stop "the compositor did not start: $(tail -3 "$work/weston.log")"
export WAYLAND_DISPLAY=quillon-test QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset DISPLAY

start_accessibility_bus "$launcher"

title="Quillon 0.9.0 RC1"
tree() { $client tree "$app" 2>/dev/null | sed 's/^ *//'; }
tree_has() {
  for _ in $(seq 50); do tree | grep -qxE "$1" && return 0; sleep 0.2; done
  return 1
}
size_of() { $client place "$app" "$1" 2>/dev/null | sed -n 1p | cut -d' ' -f3,4; }
ini=$XDG_CONFIG_HOME/quillon.ini
start() {
  "$exe" "$work/a.txt" & app=$!
  # Up to thirty seconds: under a sanitizer the program is slow to come.
  local shown=
  for _ in $(seq 6); do tree_has "frame\|a.txt - $title\|showing.*" && shown=1 && break; done
  [ -n "$shown" ] || stop "no window on the compositor: $(tree | head -3)"
  grep -q libqwayland /proc/"$app"/maps || stop "not a native Wayland client"
}

printf 'hello\n' >"$work/a.txt"
start
designed=$(size_of "a.txt - $title")
[ "$designed" = "559 374" ] || fail "the window's size: $designed"
$client type "$app" 0 "typed "
$client press "$app" 文件
tree_has 'push button\|保存\|showing.*' || stop "no File level"
$client press "$app" 保存
for _ in $(seq 50); do [ "$(cat "$work/a.txt")" = "typed hello" ] && break; sleep 0.1; done
[ "$(cat "$work/a.txt")" = "typed hello" ] || fail "saved: $(cat "$work/a.txt")"
# The pop-up menu, as the menu key brings it; a row of it runs and it goes.
$client act "$app" "" ShowMenu
tree_has 'push button\|全选\|showing.*' || fail "no pop-up menu: $(tree | grep -c showing)"
$client press "$app" 全选
tree_has 'frame\|编辑\|showing.*' && fail "the pop-up menu stayed"
# A question: New on a changed document asks to save; not now.
$client type "$app" 0 "x"
$client press "$app" 新建
tree_has '.*\|保存改变吗\?\|showing.*' || fail "no question: $(tree | grep -i 'dialog\|alert' | head -3)"
$client press "$app" 取消 || fail "the question's Cancel"
tree_has 'frame\|a.txt - '"$title"'\|showing.*' || fail "Cancel did not keep the document"
# Closed: the size is stored, and a position stored on another desktop is kept for it.
kill -0 "$app" || stop "the program died"
$client press "$app" 保存
$client press "$app" 退出
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && stop "the program did not close"
grep -q '^Width=559$' "$ini" || fail "stored: $(cat "$ini")"
sed -i 's/^Width=.*/Width=700/; s/^Height=.*/Height=500/; s/^Left=.*/Left=123/; s/^Top=.*/Top=45/' "$ini"
start
[ "$(size_of "a.txt - $title")" = "700 500" ] || fail "restarted at $(size_of "a.txt - $title")"
sed -i 's/^Width=.*/Width=640/' "$ini"
$client press "$app" 文件
tree_has 'push button\|退出\|showing.*' || stop "no File level"
$client press "$app" 退出
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && stop "the program did not close"
grep -q '^Left=123$' "$ini" && grep -q '^Top=45$' "$ini" || fail "the stored position: $(cat "$ini")"
grep -q '^Width=700$' "$ini" || fail "the stored size: $(cat "$ini")"

[ "$failures" = 0 ] || exit 1
echo "1 passed, 0 failed"
