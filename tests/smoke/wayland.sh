#!/usr/bin/env bash
# Smoke test of the built program on Wayland: a headless weston that the test starts itself.
#   tests/smoke/wayland.sh PAIRVIEW [FOLDER_FOR_A_FAILURE_SCREENSHOT]
#
# Starts weston (headless, pixman renderer, logging the protocol), then pairview with DISPLAY
# unset, so that Qt must take Wayland: the main window must come up with its title and app_id
# and be painted; a start with two files hands them to the running copy, which opens the viewer;
# the program ends with status 0 when asked to. Exits 77 (skipped) only when weston is not
# installed, and not even then when PAIRVIEW_SMOKE_REQUIRED is set (as CI does).
set -euo pipefail

exe=$(realpath "$1")
shots=${2:-}

# shellcheck source=tests/smoke/xsession.sh
. "$(dirname "$(realpath "$0")")/xsession.sh"

if ! command -v weston >/dev/null; then
    if [ -n "${PAIRVIEW_SMOKE_REQUIRED:-}" ]; then
        echo "FAIL: weston is not installed; scripts/install-deps installs it." >&2
        exit 1
    fi
    echo "SKIPPED: weston is not installed (scripts/install-deps installs it)."
    exit 77
fi
for tool in weston-screenshooter convert cjpeg; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL: $tool is missing; scripts/install-deps installs it." >&2; exit 1; }
done
begin_x_test wayland
failure_details() {
    local log
    for log in "$work"/*.log; do
        # The protocol's log is long and read by the steps themselves.
        [ "$log" = "$protocol" ] && continue
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    # What the screen showed, where a folder for it was given.
    if [ -n "$shots" ] && [ -S "$runtime/$socket" ] &&
        (cd "$runtime" && WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$runtime timeout 10 \
            weston-screenshooter >/dev/null 2>&1); then
        mv "$runtime"/wayland-screenshot-*.png "$shots/$test_name-failure.png" 2>/dev/null &&
            echo "screen at the failure: $shots/$test_name-failure.png" >&2
    fi
}
step() { echo "== $*"; }

runtime="$work/run"
socket=wayland-pairview
mkdir -m 700 "$runtime"
protocol="$work/weston-protocol.log"

step "weston"
# The protocol log shows what the program asks of the compositor: titles, app_id, painted
# buffers. --debug lets the screenshooter in.
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --width=1280 \
    --height=1024 --socket=$socket --no-config --idle-time=0 --debug \
    --logger-scopes=log,proto --log="$protocol" >"$work/weston.log" 2>&1 &
pids+=("$!")
until_true 30 test -S "$runtime/$socket" || fail "weston did not start"

step "two photos"
photos="$work/photos"
mkdir -p "$photos"
convert -seed 7 -size 1200x900 plasma:fractal -blur 0x1 "$photos/a.jpg"
convert -size 1200x900 gradient:navy-orange ppm:- | cjpeg -quality 90 >"$photos/b.jpg"

pairview=(env -C "$photos" -u DISPLAY -u QT_QPA_PLATFORM -u PAIRVIEW_TEST_BOXES
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" XDG_CONFIG_HOME="$work/config"
    XDG_DATA_HOME="$work/data" "$exe")

# asked PATTERN: the program has made a request matching PATTERN (an extended regular
# expression over weston's protocol log).
asked() { grep -aqE "rq $1" "$protocol"; }

step "first start, on Wayland"
"${pairview[@]}" >"$work/program.log" 2>&1 &
first=$!
pids+=("$first")
main_title='Простой графический просмотрщик JPG-файлов'
until_true 30 asked "xdg_toplevel@[0-9]+\\.set_title\\(\"$main_title\"\\)" ||
    fail "the main window did not come up on Wayland"
asked 'xdg_toplevel@[0-9]+\.set_app_id\("io\.github\.pairview\.pairview"\)' ||
    fail "the window's app_id is not the menu entry's name"
# Painted: a buffer attached to the window's surface and committed.
until_true 30 asked 'wl_surface@[0-9]+\.attach\(wl_buffer@' ||
    fail "the main window was never painted"

step "a start with two files hands them to the running copy"
# With a launcher's activation token, which the running copy raises itself with (weston 10 does
# not speak the activation protocol, so this shows only that the token does no harm there).
env XDG_ACTIVATION_TOKEN=launcher-token-1 "${pairview[@]}" a.jpg b.jpg >"$work/handover.log" 2>&1 &
handover=$!
pids+=("$handover")
wait_status "$handover"
[ "$status" = 0 ] || fail "the start with files ended with status $status"
until_true 30 asked 'xdg_toplevel@[0-9]+\.set_title\("Просмотр' ||
    fail "the running copy did not open the viewer"
running "$first" || fail "the program ended"

step "end the program"
kill -TERM "$first"
wait_status "$first"
[ "$status" = 0 ] || fail "the program ended with status $status"
[ ! -s "$work/program.log" ] || fail "the program wrote: $(head -n 5 "$work/program.log")"

echo "PASS"
