#!/usr/bin/env bash
# Makes the README's screenshots from the built program on a virtual X server, so that they
# show the program as it is.
#   docs/screenshots.sh [PAIRVIEW [NAME...]]
# PAIRVIEW is build/pairview unless given; with NAMEs only those shots are made (a shot saves
# docs/screenshot-NAME.png, or several pictures whose names begin so). They go to docs/, or to
# the folder in $SCREENSHOTS_OUT. Needs what scripts/install-deps installs (Xvfb, openbox,
# xdotool, ImageMagick, cjpeg).
#
# Adding a screenshot: write a function shot_NAME that starts a session, starts the program,
# acts on it and saves a picture, as the ones below do; every function so named is a shot.
# Every screenshot has an X server, a window manager and folders for settings, the list and the
# running-copy marker of its own, so no screenshot depends on another; the photos made at the
# start are in $photos (pairs to compare in $pairs), and the program runs in $photos.
set -euo pipefail

docs=$(dirname "$(realpath "$0")")
exe=$(realpath "${1:-$docs/../build/pairview}")
[ -x "$exe" ] || { echo "no program at $exe: build it first (scripts/build)" >&2; exit 1; }
shift || true
mkdir -p "${SCREENSHOTS_OUT:-$docs}"
out=$(realpath "${SCREENSHOTS_OUT:-$docs}")

# shellcheck source=tests/smoke/xsession.sh
. "$docs/../tests/smoke/xsession.sh"

# A screenshot cannot do without its tools; the test that keeps this script working
# (screenshotsTest, with SCREENSHOTS_TEST set) is skipped like the other tests on a real X server.
[ -n "${SCREENSHOTS_TEST:-}" ] || export PAIRVIEW_SMOKE_REQUIRED=1
require_x_tools xdotool openbox xprop xwininfo convert compare import cjpeg
begin_x_test screenshots
failure_details() {
    [ -s "$work/program.log" ] || return 0
    echo "--- program output" >&2
    tail -n 20 "$work/program.log" >&2
}

# --- the photos -----------------------------------------------------------------------------

photos="$work/photos"
mkdir -p "$photos/Архив" "$photos/Отпуск 2006"

# A landscape as a camera would give it: cloudy sky, a sun, mountains, hills and a hamlet, with a
# little sensor noise, so that there are details and corners to compare and align.
# scene SEED writes it as PPM, 1600 x 1200, to standard output.
scene() {
    # Textures are made smaller and enlarged: full-size plasma is slow and looks no better.
    local -a sky=(-size 400x300 -seed "$1" plasma:fractal -colorspace gray -resize 1600x1200!)
    local -a rock=(-size 800x600 -seed $(($1 + 1)) plasma:fractal -colorspace gray
        -resize 1600x1200!)
    local -a grass=(-size 800x600 -seed $(($1 + 2)) plasma:fractal -colorspace gray
        -resize 1600x1200!)
    local -a canvas=(-size 1600x1200 xc:black -fill white)
    local -a hamlet=()
    local x y
    # Houses, each with a roof, two windows and a door, and a tree beside it.
    for x in 430 610 800 1010; do
        y=$((930 + (x % 7) * 6))
        hamlet+=(-fill '#d8cfc0' -draw "rectangle $x,$y $((x + 110)),$((y + 75))"
            -fill '#8c2f1e'
            -draw "polygon $((x - 14)),$((y + 2)) $((x + 55)),$((y - 48)) $((x + 124)),$((y + 2))"
            -fill '#2b2b35' -draw "rectangle $((x + 15)),$((y + 18)) $((x + 38)),$((y + 42))"
            -draw "rectangle $((x + 70)),$((y + 18)) $((x + 93)),$((y + 42))"
            -fill '#4a3323' -draw "rectangle $((x + 44)),$((y + 45)) $((x + 64)),$((y + 75))"
            -fill '#1f4a22' -draw "circle $((x + 150)),$((y + 5)) $((x + 150)),$((y + 42))"
            -fill '#3b2a1c' -draw "rectangle $((x + 146)),$((y + 42)) $((x + 154)),$((y + 78))")
    done
    convert \( "${sky[@]}" -blur 0x3 +level-colors '#1d4fa8,#f4f6ff' \) \
        -fill '#fbeeb0' -draw 'circle 1250,300 1250,370' \
        \( "${rock[@]}" +level-colors '#161b2c,#8a93b0' \) \
        \( "${canvas[@]}" -draw 'polygon 0,900 260,600 480,760 760,420 1040,800 1260,640
            1600,860 1600,1200 0,1200' \) -composite \
        \( "${grass[@]}" +level-colors '#0f2c16,#6a9a40' \) \
        \( "${canvas[@]}" -draw 'polygon 0,1050 380,900 760,1010 1120,940 1600,1040 1600,1200
            0,1200' \) -composite \
        "${hamlet[@]}" -attenuate 0.25 +noise Gaussian -depth 8 ppm:-
}
jpeg() { cjpeg -quality 92 -outfile "$1"; }

scene 11 >"$work/scene.ppm"
# crop GEOMETRY [OPTION...]: that part of the landscape, changed by the options, as PPM.
crop() { convert "$work/scene.ppm" -crop "$1" +repage "${@:2}" ppm:-; }

# The pairs to compare, in a folder of their own ($pairs).
pairs="$photos/Сравнение"
mkdir -p "$pairs"
# Two shots of one landscape a moment apart: the camera moved a little, the light changed.
crop 1200x900+200+200 | jpeg "$pairs/a.jpg"
crop 1200x900+216+212 -modulate 104,96 | jpeg "$pairs/b.jpg"
# The same view as a.jpg with two things added: a red ball in the sky and a blue car on the hill.
crop 1200x900+200+200 -fill '#e03a2a' -draw 'circle 560,230 560,272' \
    -fill '#2f5bc8' -draw 'rectangle 180,860 252,892' | jpeg "$pairs/changed.jpg"
# Taken from further away and a little turned: the landscape at 0.7 of a.jpg's size, turned by
# 3 degrees, with a red square that a.jpg lacks.
convert "$work/scene.ppm" -define distort:viewport=960x720+0+0 \
    -distort SRT '800,640 0.7 3 480,360' +repage -fill '#d42c2c' \
    -draw 'rectangle 600,260 660,310' ppm:- | jpeg "$pairs/further.jpg"

# A folder as a user keeps it, for the main window.
crop 1280x900+240+300 | jpeg "$photos/Деревня в горах.jpg"
crop 1200x900+100+100 -modulate 90,110 | jpeg "$photos/Деревня в горах (2).jpg"
for name in IMG_0412 IMG_0413 IMG_0418 "Дача, июль 2006"; do
    cp "$pairs/b.jpg" "$photos/$name.jpg"
done

# --- the steps of a screenshot --------------------------------------------------------------

# session WIDTHxHEIGHT: a fresh X server of that size with openbox; whatever ran before ends.
session() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
    session_dir=$(mktemp -d "$work/session.XXXXXX")
    mkdir -m 700 "$session_dir/run"
    start_x_session "$1"
}

# start_pairview [ARGUMENT...]: the program in $photos with folders of this session; sets
# $program and $main once the main window has maximised itself and shows what it will show.
start_pairview() {
    (cd "$photos" && exec env -u PAIRVIEW_TEST_BOXES QT_QPA_PLATFORM=xcb \
        XDG_RUNTIME_DIR="$session_dir/run" XDG_CONFIG_HOME="$session_dir/config" \
        XDG_DATA_HOME="$session_dir/data" "$exe" "$@") >"$work/program.log" 2>&1 &
    program=$!
    pids+=("$program")
    await_main_window "$program"
    # shellcheck disable=SC2016 # the window comes as $0
    until_true 30 sh -c 'xprop -id "$0" _NET_WM_STATE | grep -q MAXIMIZED_VERT' "$main" ||
        fail "the main window did not maximise itself"
    settled "$main" "$work/main.png" || fail "the main window kept changing"
}

# press WINDOW KEY...: the keys in WINDOW, then waits until it has changed and settled.
press() {
    local window=$1
    shift
    settled "$window" "$work/before.png" || fail "the window kept changing before $*"
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers "$@"
    until_true 60 differs "$window" "$work/before.png" || fail "$* changed nothing"
    settled "$window" "$work/after.png" || fail "the window kept changing after $*"
}

# ctrl_drag_in_viewer X Y STEPS DX DY: a drag with Ctrl held (both pictures move) in the viewer,
# from X, Y inside its window in STEPS moves of DX, DY; waits until the viewer has settled.
ctrl_drag_in_viewer() {
    local x y width height i
    settled "$viewer" "$work/before.png" || fail "the viewer kept changing before the drag"
    xdotool windowactivate --sync "$viewer" 2>/dev/null || true
    read -r x y < <(xwininfo -id "$viewer" | awk '/Absolute upper-left X/ { x = $NF }
        /Absolute upper-left Y/ { y = $NF } END { print x, y }')
    x=$((x + $1))
    y=$((y + $2))
    xdotool keydown ctrl mousemove --sync "$x" "$y" mousedown 1
    for ((i = 1; i <= $3; i++)); do xdotool mousemove --sync $((x + i * $4)) $((y + i * $5)); done
    xdotool mouseup 1 keyup ctrl
    until_true 30 differs "$viewer" "$work/before.png" || fail "the drag moved nothing"
    settled "$viewer" "$work/after.png" || fail "the viewer kept changing after the drag"
}

# save_window WINDOW NAME: the window with its frame and caption as screenshot-NAME.png.
save_window() {
    local x y width height extents left right top bottom
    settled "$1" "$work/last.png" || fail "the window kept changing"
    # Where the window's inside lies on the screen, and the frame the window manager put round it.
    read -r x y width height < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF }
        /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
        END { print x, y, w, h }')
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    import -window root +repage -crop \
        "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
        +repage -define png:compression-level=9 "$out/screenshot-$2.png"
    echo "saved $out/screenshot-$2.png"
}

# save_screen NAME: the whole screen as screenshot-NAME.png.
save_screen() {
    if [ -n "${viewer:-}" ]; then
        settled "$viewer" "$work/last.png" || fail "the viewer kept changing"
    fi
    import -window root -define png:compression-level=9 "$out/screenshot-$1.png"
    echo "saved $out/screenshot-$1.png"
}

# --- the screenshots ------------------------------------------------------------------------

shot_main() {
    session 1440x900
    start_pairview "Деревня в горах.jpg"
    save_screen main
}

shot_viewer() {
    session 1280x900
    start_pairview "$pairs/a.jpg" "$pairs/b.jpg"
    await_viewer "$program" 30 "the viewer did not open"
    # From the right of pane 1's frame, until the peak and the hamlet are under the frames.
    ctrl_drag_in_viewer 280 200 10 -45 -12
    save_screen viewer
}

shot_difference() {
    session 1280x900
    start_pairview "$pairs/a.jpg" "$pairs/changed.jpg"
    await_viewer "$program" 30 "the viewer did not open"
    press "$viewer" ctrl+f
    press "$viewer" ctrl+d
    save_window "$viewer" difference
}

shot_flip() {
    session 1280x900
    start_pairview "$pairs/a.jpg" "$pairs/changed.jpg"
    await_viewer "$program" 30 "the viewer did not open"
    press "$viewer" ctrl+f
    press "$viewer" ctrl+t
    save_window "$viewer" flip
}

shot_align() {
    session 1280x900
    start_pairview "$pairs/a.jpg" "$pairs/further.jpg"
    await_viewer "$program" 30 "the viewer did not open"
    press "$viewer" ctrl+f
    save_window "$viewer" align-before
    press "$viewer" ctrl+l
    save_window "$viewer" align-after
    press "$viewer" ctrl+d
    save_window "$viewer" align-diff
}

# The same landscape from a camera moved to the left and turned to face it: the near side larger,
# the far side smaller, the horizon tilted (a homography), with a red square a.jpg lacks.
shot_geometry() {
    crop 1600x1200+0+0 -virtual-pixel mirror -define distort:viewport=1200x900+0+0 \
        -distort Perspective \
        '200,200 70,120  1400,200 1170,0  1400,1100 1200,900  200,1100 40,790' +repage \
        -fill '#d42c2c' -draw 'rectangle 610,300 670,350' | jpeg "$pairs/aside.jpg"
    session 1280x900
    start_pairview "$pairs/a.jpg" "$pairs/aside.jpg"
    await_viewer "$program" 30 "the viewer did not open"
    press "$viewer" ctrl+f
    save_window "$viewer" geometry-before
    press "$viewer" ctrl+l
    press "$viewer" ctrl+g
    save_window "$viewer" geometry
    press "$viewer" ctrl+d
    save_window "$viewer" geometry-diff
}

shot_heatmap() {
    session 1280x900
    start_pairview "$pairs/a.jpg" "$pairs/changed.jpg"
    await_viewer "$program" 30 "the viewer did not open"
    press "$viewer" ctrl+f
    press "$viewer" ctrl+u
    save_window "$viewer" heatmap
}

# Two shots a moment apart in other light: the heat map shows the light everywhere until the
# levels are matched, then only the hamlet's edges (the camera moved between the shots).
shot_levels() {
    session 1280x900
    start_pairview "$pairs/a.jpg" "$pairs/b.jpg"
    await_viewer "$program" 30 "the viewer did not open"
    press "$viewer" ctrl+f
    press "$viewer" ctrl+l
    press "$viewer" ctrl+u
    press "$viewer" ctrl+j
    save_window "$viewer" levels
}

shot_wipe() {
    session 1280x900
    start_pairview "$pairs/a.jpg" "$pairs/further.jpg"
    await_viewer "$program" 30 "the viewer did not open"
    press "$viewer" ctrl+f
    press "$viewer" ctrl+l
    press "$viewer" ctrl+r
    save_window "$viewer" wipe
}

# Close up after aligning: each readout with the colour under its frame, their difference at
# the end of the status line, and the figures of the view while picture 2 is shown.
shot_readouts() {
    session 1280x900
    start_pairview "$pairs/a.jpg" "$pairs/b.jpg"
    await_viewer "$program" 30 "the viewer did not open"
    # The hamlet under the frames, as in the viewer's shot, then aligned there and enlarged.
    ctrl_drag_in_viewer 280 200 10 -45 -12
    press "$viewer" ctrl+l
    press "$viewer" ctrl+equal
    press "$viewer" ctrl+t
    save_window "$viewer" readouts
}

all=$(declare -F | awk '{ print $3 }' | sed -n 's/^shot_//p')
chosen=("$@")
[ $# -gt 0 ] || mapfile -t chosen <<<"$all"
for shot in "${chosen[@]}"; do
    declare -F "shot_$shot" >/dev/null || fail "no shot named $shot; there are: ${all//$'\n'/ }"
    viewer=''
    echo "== $shot"
    "shot_$shot"
done
echo "done"
