# Helpers for tests of the built program on a real X server; sourced, not run.
# The sourcing script sets $work (a scratch folder) and a fail function first.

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

# start_x_session: Xvfb on a display number the server picks itself, and openbox on it; sets
# and exports DISPLAY. Adds both to the pids array.
start_x_session() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    until_true 30 test -s "$work/display" || fail "Xvfb did not start"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    until_true 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "openbox did not start"
}
