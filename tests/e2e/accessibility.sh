#!/usr/bin/env bash
# The real program as a screen reader meets it, on a private accessibility bus beside a private X
# display. 1. A listener registered for text changes, as readers register, watches while text is
# deleted in every way there is: the program lives and each removal is told with its text.
# 2. The accessible tree: every shown button named with its caption and pressable through its
# action, hidden ones no stops, the switches' checked state following the switch, the text named
# after the document with Chinese words one character long. 3. A whole task by keyboard alone:
# open a file, find a word, replace all, save, open and cancel the configuration dialog, open and
# close the about form, run a command from the pop-up menu.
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
start_accessibility_bus "$launcher"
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
tree() { $client tree "$app" 2>/dev/null | sed 's/^ *//'; }
# Waits up to ten seconds until the tree holds a line matching $1 (a whole-line regular
# expression).
tree_has() {
  for _ in $(seq 50); do tree | grep -qxE "$1" && return 0; sleep 0.2; done
  return 1
}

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

# 2. The tree. Roles and names are what a reader says; "showing" and "focusable" what it offers.
case=tree
printf '我们是中国人 alpha beta alpha\n' > "$work/b.txt"
"$exe" "$work/b.txt" & app=$!
win=$(window_named "$app" "b.txt - $title") || stop "no window"
tree_has "frame\|b.txt - $title\|showing.*" || fail "the window is no frame with its title"
buttons=$(tree | grep -E '^push button\|[^|]*\|showing' | cut -d'|' -f2 | sort | tr '\n' ' ')
[ "$buttons" = "关闭 加入日期 帮助 搜索 文件 最大化 最小化 编码与换行符:UTF-8 · LF 编辑 " ] ||
  fail "shown buttons: $buttons"
tree | grep -E '^push button\|[^|]*\|showing' | grep -vqE '\|showing,focusable\|Press' &&
  fail "a shown button without its focus stop or press action: $(tree | grep -E '^push button')"
tree | grep -E '^push button\|[^|]*\|\|' | grep -q focusable && fail "a hidden button is a focus stop"
tree_has 'check box\|自动换行\|showing,focusable\|Toggle.*' || fail "word wrap: $(tree | grep 自动换行)"
tree_has 'check box\|音响效果\|showing,focusable,checked\|Toggle.*' || fail "sounds: $(tree | grep 音响效果)"
# Where things are: in the window, their place on the screen less the window's.
read -r fx fy _ _ < <($client place "$app" "b.txt - $title" | sed -n 1p)
# (The sizes are the screen's: the bridge of Qt 6.4 misreports sizes in window coordinates.)
{ read -r sx sy sw sh; read -r wx wy _ _; } < <($client place "$app" 文件)
[ "$((sx - fx)),$((sy - fy))" = "$wx,$wy" ] ||
  fail "the File button at $sx,$sy on the screen and $wx,$wy in a window at $fx,$fy"
[ "$wx,$wy,$sw,$sh" = "8,97,81,25" ] || fail "the File button's place in the window: $wx,$wy,$sw,$sh"
$client press "$app" 自动换行
tree_has 'check box\|自动换行\|showing,focusable,checked\|.*' || fail "the toggle action did not switch"
keys ctrl+w
tree_has 'check box\|自动换行\|showing,focusable\|.*' || fail "the checked state did not follow Ctrl+W"
$client press "$app" 文件
tree_has 'push button\|另存为\|showing.*' || fail "the press action did not open the File level"
$client press "$app" 返回
tree_has 'push button\|帮助\|showing.*' || fail "Back by its action"
# The format read-out is a button: its action opens the encoding chooser, whose list is named;
# by keys there, every line end becomes CR LF.
$client press "$app" "编码与换行符:UTF-8 · LF"
chooser=$(window_named "$app" "编码与换行符") || stop "no encoding chooser"
tree_has 'list\|编码\|showing,focusable.*' || fail "the chooser's list: $(tree | grep -i list)"
keys_to "$chooser" Tab Tab Tab Tab Return
window_count_is "$app" 1 || fail "the chooser stayed"
tree_has 'push button\|编码与换行符:UTF-8 · CRLF\|showing.*' ||
  fail "the line ends did not change: $(tree | grep 编码与换行符)"
# Undone, the file's own line ends are back, and nothing is left unsaved for the next case.
$client press "$app" 编辑
tree_has 'push button\|撤销\|showing.*' || stop "no Edit level"
$client press "$app" 撤销
$client press "$app" 返回
tree_has 'push button\|编码与换行符:UTF-8 · LF\|showing.*' ||
  fail "undo did not bring the line ends back: $(tree | grep 编码与换行符)"
words=$(printf '2\n8\n' | $client text "$app" 2>&1 | tr '\n' ' ')
[ "$words" = "name|b.txt word|2|2|3|是 word|8|7|12|alpha " ] || fail "the text: $words"
kill "$app"; wait "$app" 2>/dev/null; app=""

# 3. A task by keyboard alone, from an untitled window.
case=keyboard
"$exe" & app=$!
win=$(window_named "$app" "无标题 - $title") || stop "no window"
keys ctrl+o
# Up to thirty seconds: under a sanitizer the dialog is slow to come.
dialog=""
for _ in $(seq 150); do
  dialog=$(xdotool search --onlyvisible --pid "$app" --name '.' 2>/dev/null | grep -v "^$win\$" | head -n1)
  [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || stop "no open dialog"
xdotool windowfocus --sync "$dialog" type --delay 20 "$work/b.txt"
keys_to "$dialog" Return
window_named "$app" "b.txt - $title" >/dev/null || stop "the file did not open"
n=$(events)
keys ctrl+f b e t a Return
event_after 'object:text-caret-moved\|17\|.*' "$n" || fail "find did not select beta"
keys Escape ctrl+r a l p h a Tab o m e g a Tab Tab Tab space
done_box=$(window_named "$app" "信息") || stop "no box after replace all"
keys_to "$done_box" Return
window_count_is "$app" 1 || fail "the box stayed"
keys Escape ctrl+s
for _ in $(seq 50); do
  cmp -s "$work/b.txt" <(printf '我们是中国人 omega beta omega\n') && break; sleep 0.2
done
cmp -s "$work/b.txt" <(printf '我们是中国人 omega beta omega\n') || fail "saved: $(cat "$work/b.txt")"
# The menu column: File, down to Configuration, Escape cancels it.
keys F6 Return Down Down Down Down Down Down Return
config=$(window_named "$app" "配置") || stop "no configuration dialog"
keys_to "$config" Tab Tab Escape
window_count_is "$app" 1 || fail "Escape did not cancel the configuration dialog"
# Back, Help, About; Enter closes it.
keys Down Down Return Down Down Down Down Return Down Return
about=$(window_named "$app" "关于 Quillon") || stop "no about form"
keys_to "$about" Return
window_count_is "$app" 1 || fail "Enter did not close the about form"
# To the text, the pop-up menu from the menu key: up to Select all, run it; typing replaces all.
n=$(events)
keys F6 Menu
popup=$(window_named "$app" "编辑") || stop "no pop-up menu"
keys_to "$popup" Up Return
window_count_is "$app" 1 || fail "the pop-up menu stayed"
keys z
event_after 'object:text-changed:delete\|0\|24\|我们是中国人 omega beta omega.*' "$n" ||
  fail "Select all from the pop-up menu did not select the text"
kill -0 "$app" 2>/dev/null || fail "the program died"
kill "$app"; wait "$app" 2>/dev/null; app=""

[ "$failures" = 0 ] || exit 1
echo "1 passed, 0 failed"
