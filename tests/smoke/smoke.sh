#!/usr/bin/env bash
# Smoke test of the built program on a real X server.
#   tests/smoke/smoke.sh PAIRVIEW [FOLDER_FOR_A_FAILURE_SCREENSHOT]
#
# Starts its own Xvfb (on a display number the server picks itself) and openbox, then: starts
# pairview, checks that it maximises itself, that a second start is refused with a box while the
# first copy keeps running, that a start with two files hands them to the first copy (which
# compares them) and ends with status 0, selects two JPEGs with the keyboard and presses F3,
# drags a picture in the viewer with real pointer events, closes the viewer and the program, and
# checks that the program ends with status 0. Exits 77 (skipped) only when Xvfb is not installed,
# and not even then when PAIRVIEW_SMOKE_REQUIRED is set (as CI does).
set -euo pipefail

exe=$(realpath "$1")
shots=${2:-}

# shellcheck source=tests/smoke/xsession.sh
. "$(dirname "$(realpath "$0")")/xsession.sh"

require_x_tools xdotool openbox xprop ps convert compare import cjpeg
begin_x_test smoke

step() { echo "== $*"; }
failure_details() {
    if [ -n "${DISPLAY:-}" ]; then
        local window
        echo "--- windows on the screen" >&2
        for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            echo "$window \"$(xdotool getwindowname "$window" 2>/dev/null)\"" \
                "pid $(xdotool getwindowpid "$window" 2>/dev/null)" >&2
        done
    fi
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
}
maximised() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }

step "X server"
start_x_session

step "two photos"
photos="$work/photos"
mkdir -p "$photos" "$work/run"
chmod 700 "$work/run"
convert -seed 7 -size 1200x900 plasma:fractal -blur 0x1 "$photos/a.jpg"
convert -size 1200x900 gradient:navy-orange -swirl 200 ppm:- | cjpeg -quality 90 >"$photos/b.jpg"

# The program reads the folder it starts in; its marker goes to a runtime folder of its own.
# env execs the program, so $! is the program's own process id.
pairview=(env -C "$photos" -u PAIRVIEW_TEST_BOXES QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
    XDG_CONFIG_HOME="$work/config"
    "$exe")

step "first start"
"${pairview[@]}" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
await_main_window "$first"
caption=$(xdotool getwindowname "$main")
[ "$caption" = "Простой графический просмотрщик JPG-файлов" ] ||
    fail "the main window is captioned \"$caption\""
until_true 10 maximised "$main" || fail "the main window was not maximised after start"
# Docks match the window to the menu entry by its class, and show the icon the window carries.
entry="$(dirname "$(realpath "$0")")/../../desktop/io.github.pairview.pairview.desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
xprop -id "$main" WM_CLASS | grep -qx "WM_CLASS(STRING) = \"pairview\", \"$wm_class\"" ||
    fail "the window class is $(xprop -id "$main" WM_CLASS), the menu entry says $wm_class"
icons=$(xprop -id "$main" _NET_WM_ICON)
grep -q 'Icon (32 x 32)' <<<"$icons" || fail "the main window has no icon"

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
await_viewer "$first" 30 "the running copy did not compare the files handed over"
close_viewer "$first" 30

step "select two photos and press F3"
xdotool windowactivate --sync "$main"
sleep 0.2 # the window manager hands the keyboard over after the activation
xdotool key --clearmodifiers Home shift+Down F3
await_viewer "$first" 30 "F3 did not open the viewer"

step "drag in pane 1"
settled "$viewer" "$work/before.png" || fail "the viewer kept changing before the drag"
drag_in_pane_1 6 10 7
until_true 10 differs "$viewer" "$work/before.png" ||
    fail "the drag did not move the picture"
running "$first" || fail "the program ended during the drag"

step "close the viewer"
close_viewer "$first" 30

step "close the program"
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+F4
wait_status "$first"
[ "$status" = 0 ] || fail "the program ended with status $status"

echo "PASS"
