#!/usr/bin/env bash
# The real program under a private X display: started with a file it shows that file's name in
# its caption; started with a path that does not exist it is untitled and shows no error; the
# frame's close button ends it, and the placement and the settings are stored on the way out; a
# file name that is not UTF-8 opens that file; a line asked for on the command line opens the
# file, and one that is not a number is told on the terminal.
#   startup_and_close.sh PATH-TO-QUILLON
set -u
exe=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/../support/session.sh"
begin_session
export XDG_CONFIG_HOME=$work/config HOME=$work XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

start_display

printf 'first line\r\nsecond line\r\n' > "$work/notes.txt"

# 1. A file on the command line.
"$exe" "$work/notes.txt" & app=$!
win=$(window_named "$app" "notes.txt - Quillon 0.9.0 RC1") || fail "no window captioned with the file's name"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 559 ] && [ "$HEIGHT" = 374 ] || fail "designed size expected, got ${WIDTH}x${HEIGHT}"
xdotool windowmove --sync "$win" 40 50

# The close button: 15 pixels wide, ending 3 pixels from the right edge.
xdotool mousemove --window "$win" $((WIDTH - 10)) 3 click 1
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the close button did not end the program"
wait "$app"; rc=$?; app=""
[ "$rc" = 0 ] || fail "exit code $rc"
grep -q '^\[TMainForm\]' "$XDG_CONFIG_HOME/quillon.ini" || fail "placement not stored"
grep -q '^Left=40' "$XDG_CONFIG_HOME/quillon.ini" || fail "moved position not stored: $(cat "$XDG_CONFIG_HOME/quillon.ini")"
grep -q '"WrapText"=dword:00000000' "$XDG_CONFIG_HOME/quillon/registry.reg" || fail "settings not stored"
cmp -s "$work/notes.txt" <(printf 'first line\r\nsecond line\r\n') || fail "the file was touched"

# 2. A path that does not exist: untitled, no error box, placed where the last run left it.
"$exe" "$work/missing.txt" & app=$!
win=$(window_named "$app" "无标题 - Quillon 0.9.0 RC1") || fail "no untitled window"
# Ctrl+O asks for the open dialog: once it is up, everything the start queued has run, so an
# error box would be there too. The main window and the dialog must be all there is.
# (Without a window manager a key can go astray on a busy machine: it is given up to three times.)
for _ in 1 2 3; do
  xdotool windowfocus --sync "$win" key ctrl+o
  window_count_is "$app" 2 && break
done
count=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l)
[ "$count" = 2 ] || fail "expected the main window and the open dialog, found $count windows"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$X" = 40 ] && [ "$Y" = 50 ] || fail "placement not restored: $X,$Y"
kill "$app"; wait "$app" 2>/dev/null; app=""

# 3. A name that is not UTF-8 (made on a legacy system): the file itself opens, and its name is
#    shown with the stray byte as a replacement character.
legacy=$work/$'caf\xe9.txt'
printf 'old bytes\n' > "$legacy"
"$exe" "$legacy" & app=$!
window_named "$app" "caf�.txt - Quillon 0.9.0 RC1" >/dev/null || fail "the file with a legacy name did not open"
kill "$app"; wait "$app" 2>/dev/null; app=""

# 4. FILE:N names no file of its own, so FILE opens (at line N); +N with letters is told on the
#    terminal and the file opens all the same.
"$exe" "$work/notes.txt:2" & app=$!
window_named "$app" "notes.txt - Quillon 0.9.0 RC1" >/dev/null || fail "FILE:N did not open FILE"
kill "$app"; wait "$app" 2>/dev/null; app=""
"$exe" +abc "$work/notes.txt" 2>"$work/told" & app=$!
window_named "$app" "notes.txt - Quillon 0.9.0 RC1" >/dev/null || fail "+abc FILE did not open FILE"
grep -q "'+abc' is not a line number" "$work/told" || fail "nothing told: $(cat "$work/told")"
kill "$app"; wait "$app" 2>/dev/null; app=""

echo "1 passed, 0 failed"
