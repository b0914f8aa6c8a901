#!/usr/bin/env bash
# Unsaved work outlives the program, however it ends. Two copies run, one with an untitled
# document and one with a file; text is typed into both, and a second later both are ended:
# with kill -9, with SIGTERM, and with kill -9 followed by a start whose restore is declined. The
# next start asks once; Enter restores both documents (the second in a new copy), each holding
# what was typed, and the file on disk is never written. Last, a replace all as the first edit
# of a file with mixed line ends, killed, restores to the very bytes it would have saved.
#   restore_after_crash.sh PATH-TO-QUILLON
set -u
exe=$1
for tool in Xvfb xdotool iconv flock; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done

. "$(dirname "$0")/../support/session.sh"
begin_session
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QUILLON_RESTORE
journals=$XDG_STATE_HOME/quillon
title="Quillon 0.9.0 RC1"
original=$'first line\r\nsecond line\r\n'

start_display 1280x1024x24

# Failures are counted in a file: some are found in subshells.
fail() { echo "FAIL ($case): $*" | tee -a "$work/failures" >&2; }

# Polls up to thirty seconds (a busy machine starts programs slowly) for a visible window
# whose whole name is $1 (an extended regular expression); prints the first one's id.
find_window() {
  local tries=300 w
  while [ $tries -gt 0 ]; do
    w=$(xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -n1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    tries=$((tries - 1)); sleep 0.1
  done
  return 1
}

# Clicks into the text of the window and types.
type_into() {
  xdotool mousemove --window "$1" 250 200 click 1
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool type --delay 15 "$2"
}

# True when a journal that a running copy holds keeps the text (as UTF-16, at either alignment).
journal_holds() {
  local f
  for f in "$journals"/journal-*.qj; do
    [ -e "$f" ] || continue
    flock -n -x "$f" true && continue
    { iconv -c -f UTF-16LE -t UTF-8 "$f"; tail -c +2 "$f" | iconv -c -f UTF-16LE -t UTF-8; } 2>/dev/null |
      grep -qF "$1" && return 0
  done
  return 1
}

# Runs a copy with the arguments given, waits for its window, types into it; prints its pid.
start_and_type() {
  local caption=$1 text=$2 pid w
  shift 2
  "$exe" "$@" >/dev/null 2>&1 & pid=$!
  w=$(find_window "$caption") || { fail "no window '$caption'"; echo "$pid"; return; }
  type_into "$w" "$text"
  echo "$pid"
}

# Ends every copy of the program still running in this display.
end_all() {
  local w
  for w in $(xdotool search --onlyvisible --name " - $title\$" 2>/dev/null); do
    kill -TERM "$(xdotool getwindowpid "$w")" 2>/dev/null
  done
  while xdotool search --onlyvisible --name " - $title\$" >/dev/null 2>&1; do sleep 0.1; done
}

# Two documents with unsaved text, ended by the signal given.
leave_unsaved_work() {
  printf '%s' "$original" > "$work/notes.txt"
  a=$(start_and_type "无标题 - $title" "typed untitled" )
  b=$(start_and_type "notes.txt - $title" "typed into notes" "$work/notes.txt")
  # Both programs have taken the first key; the last one was typed a second before the end.
  local tries=100
  until [ "$(ls "$journals"/journal-*.qj 2>/dev/null | wc -l)" = 2 ] || [ $tries = 0 ]; do
    tries=$((tries - 1)); sleep 0.1
  done
  sleep 1
  rm -f "$XDG_CONFIG_HOME/quillon.ini"
  kill "-$1" "$a" "$b"
  while kill -0 "$a" 2>/dev/null || kill -0 "$b" 2>/dev/null; do sleep 0.1; done
  # Ended on request, the program stores its placement as a close does.
  if [ "$1" = TERM ]; then
    grep -q '^\[TMainForm\]' "$XDG_CONFIG_HOME/quillon.ini" 2>/dev/null || fail "placement not stored"
  fi
  [ "$(ls "$journals"/journal-*.qj 2>/dev/null | wc -l)" = 2 ] || fail "expected two journals: $(ls -a "$journals" 2>&1)"
}

# Starts a copy, answers the one question with the key given.
answer_restore() {
  "$exe" >/dev/null 2>&1 &
  local q
  q=$(find_window "确认") || { fail "no restore question"; return 1; }
  local tries=20
  while xdotool search --onlyvisible --name "^确认\$" >/dev/null 2>&1 && [ $tries -gt 0 ]; do
    xdotool windowfocus --sync "$q" 2>/dev/null
    xdotool key "$1" 2>/dev/null
    tries=$((tries - 1)); sleep 0.5
  done
  return 0
}

restore_and_check() {
  answer_restore Return || return
  find_window "notes.txt - $title" >/dev/null || fail "the file's document was not restored"
  find_window "无标题 - $title" >/dev/null || fail "the untitled document was not restored"
  # The restored documents keep journals of their own, locked by the copies that hold them.
  local tries=50
  until journal_holds "typed untitled" && journal_holds "typed into notes" || [ $tries = 0 ]; do
    tries=$((tries - 1)); sleep 0.1
  done
  journal_holds "typed untitled" || fail "the untitled text was not restored"
  journal_holds "typed into notes" || fail "the file's text was not restored"
  printf '%s' "$original" | cmp -s - "$work/notes.txt" || fail "the restore wrote the file"
  # Saving the restored file's document writes what was typed into it.
  local w
  w=$(find_window "notes.txt - $title") && {
    xdotool windowfocus --sync "$w" 2>/dev/null
    xdotool key ctrl+s
    tries=50
    until grep -qF "typed into notes" "$work/notes.txt" || [ $tries = 0 ]; do tries=$((tries - 1)); sleep 0.1; done
    grep -qF "typed into notes" "$work/notes.txt" || fail "the saved file lacks the restored text"
    grep -qF "second line" "$work/notes.txt" || fail "the saved file lost its own text"
  }
  end_all
  rm -rf "$journals"
}

case="kill -9"
leave_unsaved_work KILL
restore_and_check

case="SIGTERM"
leave_unsaved_work TERM
restore_and_check

case="declined, then the next start"
leave_unsaved_work KILL
answer_restore Escape
find_window "无标题 - $title" >/dev/null || fail "no window after declining"
[ "$(ls "$journals"/journal-*.qj 2>/dev/null | wc -l)" = 2 ] || fail "declined journals not kept"
end_all
restore_and_check

# A replace all as the very first edit, across a CR line and a CR LF line, then kill -9: the
# restored document saves the very bytes the live one would have.
case="replace all, kill -9"
mixed=$'alpha\rbeta\r\nalpha\n'
replaced=$'omega\rbeta\r\nomega\n'
printf '%s' "$mixed" > "$work/mixed.txt"
"$exe" "$work/mixed.txt" >/dev/null 2>&1 & pid=$!
if w=$(find_window "mixed.txt - $title"); then
  xdotool windowfocus --sync "$w" 2>/dev/null
  # The selected word becomes the search text of the replace page.
  xdotool key --delay 50 shift+Right shift+Right shift+Right shift+Right shift+Right ctrl+r
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove --window "$w" 205 $((HEIGHT - 45)) click 1
  xdotool type --delay 15 omega
  # A click before the first word: the replace all starts at the top.
  xdotool mousemove --window "$w" 100 100 click 1
  xdotool mousemove --window "$w" 368 $((HEIGHT - 56)) click 1
  if info=$(find_window "信息"); then
    xdotool windowfocus --sync "$info" 2>/dev/null
    xdotool key Return
  else
    fail "no word that the replace all was done"
  fi
  tries=100
  until journal_holds "omega" || [ $tries = 0 ]; do tries=$((tries - 1)); sleep 0.1; done
  journal_holds "omega" || fail "the replace all was not journaled"
  kill -KILL "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  answer_restore Return
  if w=$(find_window "mixed.txt - $title"); then
    xdotool windowfocus --sync "$w" 2>/dev/null
    xdotool key ctrl+s
    tries=50
    until grep -qF omega "$work/mixed.txt" || [ $tries = 0 ]; do tries=$((tries - 1)); sleep 0.1; done
    printf '%s' "$replaced" | cmp -s - "$work/mixed.txt" ||
      fail "the restored document saved $(od -c "$work/mixed.txt" | head -n 2)"
  else
    fail "the replaced document was not restored"
  fi
else
  fail "no window for mixed.txt"
fi
end_all
rm -rf "$journals"

[ -e "$work/failures" ] && exit 1
echo "4 passed, 0 failed"
