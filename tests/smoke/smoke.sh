#!/usr/bin/env bash
# Smoke test of the built program on a real X server.
#   tests/smoke/smoke.sh PAIRVIEW [FOLDER_FOR_A_FAILURE_SCREENSHOT]
#
# Starts its own Xvfb (on a display number the server picks itself) and openbox, then: starts
# pairview, checks that it maximises itself, that a second start is refused with a box while the
# first copy keeps running, that a start with two files hands them to the first copy (which
# compares them) and ends with status 0, selects two JPEGs with the keyboard and presses F3,
# drags a picture in the viewer with real pointer events, closes the viewer and the program, and
# checks that the program ends with status 0. Exits 77 (skipped) only when Xvfb is not installed, and not even
# then when PAIRVIEW_SMOKE_REQUIRED is set (as CI does).
set -euo pipefail

exe=$(realpath "$1")
shots=${2:-}
skip=77

if ! command -v Xvfb >/dev/null; then
    if [ -n "${PAIRVIEW_SMOKE_REQUIRED:-}" ]; then
        echo "FAIL: Xvfb is not installed; scripts/install-deps installs it." >&2
        exit 1
    fi
    echo "SKIPPED: Xvfb is not installed (scripts/install-deps installs it)."
    exit $skip
fi
for tool in xdotool openbox xprop ps convert compare import cjpeg; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL: $tool is missing; scripts/install-deps installs it." >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pairview-smoke.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

step() { echo "== $*"; }
fail() {
    echo "FAIL: $*" >&2
    if [ -n "$shots" ] && [ -n "${DISPLAY:-}" ]; then
        import -window root "$shots/smoke-failure.png" 2>/dev/null &&
            echo "screen at the failure: $shots/smoke-failure.png" >&2
    fi
    if [ -n "${DISPLAY:-}" ]; then
        local window
        echo "--- windows on the screen" >&2
        for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            echo "$window \"$(xdotool getwindowname "$window" 2>/dev/null)\"" \
                "pid $(xdotool getwindowpid "$window" 2>/dev/null)" >&2
        done
    fi
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}
# until_true SECONDS COMMAND...: polls COMMAND until it succeeds; false when time runs out.
until_true() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}
# A child that has ended stays a zombie until it is waited for; that counts as ended.
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [ "${state:0:1}" != Z ]
}
gone() { ! running "$1"; }
# visible_window PID [NAME_REGEX]: id of a shown window of the process, printed; false if none.
visible_window() {
    local found
    found=$(xdotool search --all --onlyvisible --pid "$1" ${2:+--name "$2"} 2>/dev/null | tail -n 1)
    [ -n "$found" ] && echo "$found"
}
has_window() { visible_window "$@" >/dev/null; }
no_window() { ! has_window "$@"; }
# pixels_changed A B: how many pixels differ between two pictures of the same size, printed.
pixels_changed() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# settled WINDOW FILE: waits until two pictures of the window in a row are the same and keeps
# the last one in FILE, so that a late repaint is never taken for the effect of an action.
settled() {
    local end=$((SECONDS + 10))
    import -window "$1" "$2"
    while [ "$SECONDS" -lt "$end" ]; do
        sleep 0.2
        import -window "$1" "$work/settling.png"
        # A few pixels may still change: the text caret in a focused speed box blinks.
        awk -v n="$(pixels_changed "$2" "$work/settling.png")" 'BEGIN { exit !(n + 0 < 100) }' &&
            return 0
        mv "$work/settling.png" "$2"
    done
    return 1
}
# differs WINDOW FILE: true when the window now looks clearly different from FILE.
differs() {
    import -window "$1" "$work/now.png"
    awk -v n="$(pixels_changed "$2" "$work/now.png")" 'BEGIN { exit !(n + 0 > 2000) }'
}
maximised() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
# wait_status PID: waits (up to 30 s) for a process started by this shell and sets $status.
wait_status() {
    until_true 30 gone "$1" || fail "process $1 did not end"
    status=0
    wait "$1" || status=$?
}

step "X server"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
until_true 30 test -s "$work/display" || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
until_true 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "openbox did not start"

step "two photos"
photos="$work/photos"
mkdir -p "$photos" "$work/run"
chmod 700 "$work/run"
convert -seed 7 -size 1200x900 plasma:fractal -blur 0x1 "$photos/a.jpg"
convert -size 1200x900 gradient:navy-orange -swirl 200 ppm:- | cjpeg -quality 90 >"$photos/b.jpg"

# The program reads the folder it starts in; its marker goes to a runtime folder of its own.
# env execs the program, so $! is the program's own process id.
pairview=(env -C "$photos" -u PAIRVIEW_TEST_BOXES QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
    "$exe")

step "first start"
"${pairview[@]}" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
until_true 30 has_window "$first" "JPG" || fail "the main window did not appear"
main=$(visible_window "$first" "JPG")
caption=$(xdotool getwindowname "$main")
[ "$caption" = "Простой графический просмотрщик JPG-файлов" ] ||
    fail "the main window is captioned \"$caption\""
until_true 10 maximised "$main" || fail "the main window was not maximised after start"

step "second start is refused"
"${pairview[@]}" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
until_true 30 has_window "$second" || fail "the second copy showed no box"
box=$(visible_window "$second")
[ "$(xdotool getwindowname "$box")" = "pairview" ] || fail "the box is not captioned pairview"
xdotool windowactivate --sync "$box"
xdotool key --clearmodifiers Return
wait_status "$second"
[ "$status" = 0 ] || fail "the refused copy ended with status $status"
running "$first" || fail "the first copy ended when the second was refused"
has_window "$first" "JPG" || fail "the main window went away"

step "a start with two files hands them to the running copy"
"${pairview[@]}" a.jpg b.jpg >"$work/handover.log" 2>&1 &
handover=$!
pids+=($handover)
wait_status "$handover"
[ "$status" = 0 ] || fail "the start with files ended with status $status"
until_true 30 has_window "$first" "^Просмотр" ||
    fail "the running copy did not compare the files handed over"
viewer=$(visible_window "$first" "^Просмотр")
xdotool windowactivate --sync "$viewer"
xdotool key --clearmodifiers Return
until_true 30 no_window "$first" "^Просмотр" || fail "Return did not close the viewer"

step "select two photos and press F3"
xdotool windowactivate --sync "$main"
sleep 0.2 # the window manager hands the keyboard over after the activation
xdotool key --clearmodifiers Home shift+Down F3
until_true 30 has_window "$first" "^Просмотр" || fail "F3 did not open the viewer"
viewer=$(visible_window "$first" "^Просмотр")

step "drag in pane 1"
eval "$(xdotool getwindowgeometry --shell "$viewer")"
# Left of pane 1's centred frame rectangle and below the menus: on the picture itself.
x=$((X + 40))
y=$((Y + 150))
settled "$viewer" "$work/before.png" || fail "the viewer kept changing before the drag"
xdotool mousemove --sync "$x" "$y" mousedown 1
for i in 1 2 3 4 5 6; do xdotool mousemove --sync $((x + i * 10)) $((y + i * 7)); done
xdotool mouseup 1
until_true 10 differs "$viewer" "$work/before.png" ||
    fail "the drag did not move the picture"
running "$first" || fail "the program ended during the drag"

step "close the viewer"
xdotool windowactivate --sync "$viewer"
xdotool key --clearmodifiers Return
until_true 30 no_window "$first" "^Просмотр" || fail "Return did not close the viewer"

step "close the program"
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+F4
wait_status "$first"
[ "$status" = 0 ] || fail "the program ended with status $status"

echo "PASS"
