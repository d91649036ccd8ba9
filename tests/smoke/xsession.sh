# Helpers for tests of the built program on a real X server; sourced, not run.
# A script sources this, calls require_x_tools and begin_x_test, may define failure_details
# (what fail prints before it ends the test), then start_x_session.

# require_x_tools TOOL...: ends the test as skipped (77) when Xvfb is not installed, and as
# failed when PAIRVIEW_SMOKE_REQUIRED is set (as CI does) or when any TOOL is missing.
require_x_tools() {
    if ! command -v Xvfb >/dev/null; then
        if [ -n "${PAIRVIEW_SMOKE_REQUIRED:-}" ]; then
            echo "FAIL: Xvfb is not installed; scripts/install-deps installs it." >&2
            exit 1
        fi
        echo "SKIPPED: Xvfb is not installed (scripts/install-deps installs it)."
        exit 77
    fi
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            { echo "FAIL: $tool is missing; scripts/install-deps installs it." >&2; exit 1; }
    done
}

# begin_x_test NAME: a scratch folder $work, removed at the end with every process in the pids
# array; NAME names the folder and the screenshot fail takes.
begin_x_test() {
    test_name=$1
    work=$(mktemp -d "${TMPDIR:-/tmp}/pairview-$test_name.XXXXXX")
    pids=()
    trap end_x_test EXIT
}
end_x_test() {
    local pid
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    # A row may have locked a folder of its own.
    chmod -R u+rwx "$work" 2>/dev/null || true
    rm -rf "$work"
}

# fail MESSAGE: ends the test; with $shots set (a folder), keeps a picture of the screen there.
# $row, when set, names the case that failed.
fail() {
    echo "FAIL${row:+ [$row]}: $*" >&2
    if [ -n "${shots:-}" ] && [ -n "${DISPLAY:-}" ]; then
        import -window root "$shots/$test_name-failure.png" 2>/dev/null &&
            echo "screen at the failure: $shots/$test_name-failure.png" >&2
    fi
    if declare -F failure_details >/dev/null; then failure_details || true; fi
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
# within_ms MILLISECONDS COMMAND...: the same with a finer clock, for bounds under a few seconds.
within_ms() {
    local end=$(($(date +%s%3N) + $1))
    shift
    until "$@"; do
        [ "$(date +%s%3N)" -lt "$end" ] || return 1
        sleep 0.02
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
# peak_memory_mb PID: the most resident memory the process has had, in MiB.
peak_memory_mb() {
    awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$1/status" 2>/dev/null
}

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
# wait_status PID [MESSAGE]: waits (up to 30 s) for a process started by this shell and sets
# $status; fails with MESSAGE when it does not end.
wait_status() {
    until_true 30 gone "$1" || fail "${2:-process $1 did not end}"
    # shellcheck disable=SC2034 # read by the caller
    status=0
    wait "$1" || status=$?
}

# start_x_session [WIDTHxHEIGHT]: Xvfb (1280x1024 unless told) on a display number the server
# picks itself, and openbox on it; sets and exports DISPLAY. Adds both to the pids array.
start_x_session() {
    # A second session in the same test must not read the number of the first.
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    until_true 30 test -s "$work/display" || fail "Xvfb did not start"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    until_true 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "openbox did not start on $DISPLAY: $(tail -n 5 "$work/openbox.log" "$work/xvfb.log")"
}

# await_main_window PID: sets $main to the main window of the process once it shows; fails when
# it does not within 30 s.
await_main_window() {
    until_true 30 has_window "$1" "JPG" || fail "the main window did not appear"
    main=$(visible_window "$1" "JPG")
}
# The viewer's window is captioned "Просмотр ..." (the files it compares follow).
viewer_caption='^Просмотр'
# await_viewer PID SECONDS MESSAGE: sets $viewer to the viewer window of the process once it
# shows; fails with MESSAGE when it does not within SECONDS.
await_viewer() {
    until_true "$2" has_window "$1" "$viewer_caption" || fail "$3"
    viewer=$(visible_window "$1" "$viewer_caption")
}
# close_viewer PID SECONDS: Return in the viewer window $viewer closes it within SECONDS.
close_viewer() {
    xdotool windowactivate --sync "$viewer" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    until_true "$2" no_window "$1" "$viewer_caption" || fail "Return did not close the viewer"
}
# drag_in_pane_1 STEPS DX DY: a drag with real pointer events in the viewer window $viewer,
# STEPS moves of DX, DY pixels each.
drag_in_pane_1() {
    local X Y WIDTH HEIGHT SCREEN x y i
    eval "$(xdotool getwindowgeometry --shell "$viewer")"
    # Left of pane 1's centred frame rectangle and below the menus: on the picture itself.
    x=$((X + 40))
    y=$((Y + 150))
    xdotool mousemove --sync "$x" "$y" mousedown 1
    for ((i = 1; i <= $1; i++)); do xdotool mousemove --sync $((x + i * $2)) $((y + i * $3)); done
    xdotool mouseup 1
}
