#!/usr/bin/env bash
# Hostile input through the built program on a real X server, one row of a table at a time.
#   tests/smoke/hostile.sh PAIRVIEW [FOLDER_FOR_A_FAILURE_SCREENSHOT] [ROW_NAME_REGEX]
#
# Every row prepares a folder (files, sub-folders, a list store), starts a fresh copy of the
# program in it and acts on it with the keyboard. Then: the main window must have come up; the
# program must answer a key soon after the action (a hang or a long blocking read fails it; how
# fast it answers is the benchmarks' business, not a test's); its peak memory must stay under
# $memory_mb; the boxes it showed must be the ones the row expects (they are printed, not shown:
# PAIRVIEW_TEST_BOXES=print); it must end with status 0 on Alt+F4; and no file the row made may
# have changed. Exits 77 (skipped) only when Xvfb is not installed, and not even then when
# PAIRVIEW_SMOKE_REQUIRED is set (as CI does). A row the machine cannot give is skipped with its
# reason.
set -euo pipefail

exe=$(realpath "$1")
shots=${2:-}
only=${3:-.}
memory_mb=400
row=""

# shellcheck source=tests/smoke/xsession.sh
. "$(dirname "$(realpath "$0")")/xsession.sh"

require_x_tools xdotool openbox xprop ps convert import cjpeg
begin_x_test hostile
failure_details() {
    [ -s "$work/program.log" ] && { echo "--- program output" >&2; tail -n 20 "$work/program.log" >&2; }
}

start_x_session

# The program runs from a folder of its own, so the list store it keeps beside itself is this
# test's.
prog="$work/program"
mkdir -p "$prog" "$work/run" "$work/home" "$work/rows"
chmod 700 "$work/run"
cp "$exe" "$prog/pairview"
# Every picture but a JPEG is decoded by the helper beside the program; the tests' hostile one,
# built beside it, does what a hostile file could make a decoder do.
cp "$(dirname "$exe")/pairview-decode" "$prog/pairview-decode"
hostile_helper=$prog/pairview-decode-hostile
[ ! -x "$(dirname "$exe")/pairview-decode-hostile" ] ||
    cp "$(dirname "$exe")/pairview-decode-hostile" "$hostile_helper"
store="$prog/ListFiles.dat"
convert -seed 3 -size 640x480 plasma:fractal "$work/photo.jpg"
convert -size 500x400 gradient:navy-orange "$work/other.jpg"

# --- the rows' parts ------------------------------------------------------------------------

# What a row may set (see run_row): here (its folder), prelude (shell code run in that folder
# just before the program starts), opens (a file given on the command line), act (a function),
# expect (a regular expression every box must match; empty: no box at all), changes_files (the
# row changes its files itself).

keys() {
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    xdotool key --clearmodifiers "$@"
}
# F3 with at most one file selected asks for the files one after the other: the two questions
# come back at once from a window that is alive.
# The bound is wide, so that a loaded machine (CI runs tests two at a time on two cores) does
# not fail a window that is alive.
answers_promptly() {
    local asked limit=${1:-5000}
    asked=$(grep -c '^open: Откройте файл N 2$' "$work/program.log" || true)
    keys F3
    within_ms "$limit" sh -c '[ "$(grep -c "^open: Откройте файл N 2$" "$0")" -gt "$1" ]' \
        "$work/program.log" "$asked"
}
resident_mb() { awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$program/status"; }
resident_below() { [ "$(resident_mb)" -lt "$1" ]; }
# The resident memory once it has stayed within a MiB for three reads 250 ms apart (at most
# 20 s): the main window decodes its neighbours ahead as soon as a photo is shown.
settled_resident_mb() {
    local last=-10 now steady=0 round
    for round in $(seq 80); do
        now=$(resident_mb)
        if [ $((now - last)) -le 1 ] && [ $((last - now)) -le 1 ]; then
            steady=$((steady + 1))
            [ "$steady" -ge 3 ] && break
        else
            steady=0
        fi
        last=$now
        sleep 0.25
    done
    echo "$now"
}
act_none() { :; }
act_select_first() { keys space; }
act_walk_the_list() { keys space Down Down Down Down Down Down End; }
act_delete_then_select() { rm -f "$here/x.jpg"; keys space; }
act_cut_short_then_select() { truncate -s 300 "$here/x.jpg"; keys space; }
act_pipe_then_select() { rm -f "$here/x.jpg"; mkfifo "$here/x.jpg"; keys space; }
act_device_then_select() { rm -f "$here/x.jpg"; ln -s /dev/zero "$here/x.jpg"; keys space; }
act_remove_folder_then_select() { rm -rf "$here/shown"; keys space Down; }
act_open_list() {
    keys ctrl+F1
    # The list window, or a box that says why there is none.
    until_true 60 sh -c 'xdotool search --onlyvisible --name "^Список файлов$" >/dev/null ||
        grep -qE "^(error|message):" "$0"' "$work/program.log" ||
        fail "Ctrl+F1 gave neither the list nor a box"
    # A box about an unreadable store comes before the list window, which opens empty: the
    # keys that follow must not race it for the focus.
    until_true 3 visible_window "$program" "^Список файлов$" >/dev/null || true
    local list
    if list=$(visible_window "$program" "^Список файлов$"); then
        xdotool windowactivate --sync "$list" 2>/dev/null || true
        xdotool key --clearmodifiers Escape
        until_true 10 no_window "$program" "^Список файлов$" || fail "Escape did not close the list"
    fi
}
# act_viewer_box TEXT: the two pictures in the viewer, TEXT typed into pane 1's speed box (it
# has the focus when the viewer opens), a drag in pane 1, then OK.
act_viewer_box() {
    keys Home shift+Down F3
    local viewer
    await_viewer "$program" 10 "F3 did not open the viewer"
    xdotool windowactivate --sync "$viewer"
    xdotool key --clearmodifiers ctrl+a
    printf %s "$box_text" | xdotool type --delay 10 --file -
    drag_in_pane_1 5 9 7
    within_ms 1000 has_window "$program" "$viewer_caption" || fail "the viewer went away in the drag"
    close_viewer "$program" 10
    keys Home
}

# The main window shows a photo; the viewer compares it with another of its size; once the
# viewer is closed the program soon holds about what it held before, with the main window still
# showing a photo.
act_viewer_gives_memory_back() {
    keys space
    # F3 first waits for the photo just selected: this measures its decode (12 MP, several
    # times slower under AddressSanitizer on a busy machine), not whether the window answers.
    answers_promptly || fail "the window did not answer"
    local before
    before=$(settled_resident_mb)
    keys shift+Down F3
    local viewer
    await_viewer "$program" 30 "F3 did not open the viewer"
    close_viewer "$program" 10
    until_true 5 resident_below $((before + 40)) ||
        fail "the viewer's pictures stayed: $before MiB before, $(resident_mb) MiB after"
    # Back on the first photo, which may be decoded again; the row's own check comes after it.
    keys Home
    answers_promptly || fail "the window did not answer"
}

# hand_over FILE...: another start of the program with these files, which must hand them to the
# running copy and end with status 0.
hand_over() {
    local status=0
    (cd "$here" && exec env PAIRVIEW_TEST_BOXES=print QT_QPA_PLATFORM=xcb \
        XDG_RUNTIME_DIR="$work/run" HOME="$work/home" "$prog/pairview" "$@") \
        >"$work/handover.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the start with $* ended with status $status: $(head -c 300 "$work/handover.log")"
}
# True when most of the viewer window $viewer is red, as the pair c.jpg, d.jpg of the hand-over
# rows is.
viewer_mostly_red() {
    local red
    red=$(import -window "$viewer" png:- 2>/dev/null |
        convert - -fuzz 15% -fill black +opaque red -fill white -opaque red -colorspace gray \
            -format '%[fx:mean]' info:) || return 1
    awk -v red="$red" 'BEGIN { exit !(red > 0.3) }'
}
# F3 on a.jpg and b.jpg; c.jpg and d.jpg handed over by another start, at once (while F3 waits for
# its pictures) when $hand_over_at_once is set, else once the viewer is open: the viewer, still
# open, shows them.
act_hand_over_to_viewer() {
    keys Home shift+Down F3
    [ -n "$hand_over_at_once" ] && hand_over c.jpg d.jpg
    local viewer
    await_viewer "$program" 30 "F3 did not open the viewer"
    [ -z "$hand_over_at_once" ] && hand_over c.jpg d.jpg
    until_true 30 viewer_mostly_red || fail "the viewer does not show the pair handed over"
    has_window "$program" "$viewer_caption" || fail "the viewer closed"
    close_viewer "$program" 10
}

# A JPEG header that declares 16000 x 16000 pixels over a few bytes of data.
claiming_jpeg() {
    convert -size 16x16 xc:gray ppm:- | cjpeg | python3 -c '
import sys
data = bytearray(sys.stdin.buffer.read())
i = data.index(b"\xff\xc0")
data[i + 5:i + 9] = (16000).to_bytes(2, "big") * 2
sys.stdout.buffer.write(data)'
}
# A store row ends in the list or in a box that says why there is none.
store_row() {
    cp "$work/photo.jpg" "$here/a.jpg"
    act=act_open_list
    expect='.'
}
# valid_store ROWS: a list of the program's five columns with one file, declaring ROWS rows.
valid_store() {
    printf '[~~~COMMON]\r\nItsMe=~9977553311\r\nFileName=%s\r\nColCount=5\r\nRowCount=%s\r\n' \
        "$store" "$1"
    printf 'FixedCols=1\r\nFixedRows=1\r\nDefaultRowHeight=16\r\n'
    printf 'COL_%s=100\r\n' 0 1 2 3 4
    printf '\r\n'
    local col cells=('N' '1' 'Файл' 'photo.jpg' 'Размер' '1000' 'Заметка' 'кот' 'Папка' "$work/")
    for col in 0 1 2 3 4; do
        printf '[~~-^v-~COL_%s]\r\n%s\r\n%s\r\n\r\n' "$col" "${cells[@]:col*2:2}"
    done
}

# --- the rows -------------------------------------------------------------------------------

# Files of the other formats, each given on the command line (the file list shows "*.jpg"
# only): damaged, cut short, or declaring a picture far beyond what the file holds.
picture_row() {
    opens="$here/$1"
    act=act_none
    expect=$2
}
# claim FILE OFFSET WIDTH HEIGHT SIZE ENDIAN: the width and height at OFFSET set to these, each
# SIZE bytes in that byte order.
claim() {
    python3 -c '
import sys
path, at, width, height, size, order = sys.argv[1:]
at, size = int(at), int(size)
data = bytearray(open(path, "rb").read())
data[at:at + size] = int(width).to_bytes(size, order)
data[at + size:at + 2 * size] = int(height).to_bytes(size, order)
if data[:4] == b"\x89PNG":  # the header chunk checks itself
    import zlib
    data[29:33] = zlib.crc32(bytes(data[12:29])).to_bytes(4, "big")
open(path, "wb").write(data)' "$@"
}
row_png_cut_short() {
    convert -size 400x300 gradient:navy-orange "$here/x.png"
    truncate -s 700 "$here/x.png"
    picture_row x.png '^error: PNG image is not valid$'
}
row_png_claiming_12000_square() {
    convert -size 64x64 xc:gray -depth 8 "$here/x.png"
    claim "$here/x.png" 16 12000 12000 4 big
    picture_row x.png '^error: Picture is too large to show \(12000 x 12000 pixels\)$'
}
row_tiff_of_garbage() {
    { printf 'II*\0'; head -c 20000 /dev/urandom; } >"$here/x.tif"
    picture_row x.tif '^error: TIFF image is not valid$'
}
row_webp_cut_short() {
    convert -size 400x300 plasma: -quality 80 "$here/x.webp"
    truncate -s 300 "$here/x.webp"
    picture_row x.webp '^error: WebP image is not valid$'
}
row_webp_claiming_16000_square() {
    convert -size 64x64 xc:gray -quality 50 "$here/x.webp"
    claim "$here/x.webp" 26 16000 16000 2 little
    picture_row x.webp '^error: Picture is too large to show \(16000 x 16000 pixels\)$'
}
row_heic_cut_short() {
    command -v heif-enc >/dev/null || { skip_reason="heif-enc is not installed"; return; }
    convert -size 256x192 gradient:navy-orange -depth 8 "$here/x.png"
    heif-enc -q 60 -o "$here/x.heic" "$here/x.png" >/dev/null
    truncate -s 400 "$here/x.heic"
    picture_row x.heic '^error: HEIF image is not valid: '
}
row_avif_claiming_20000_square() {
    command -v heif-enc >/dev/null || { skip_reason="heif-enc is not installed"; return; }
    convert -size 64x48 gradient:navy-orange -depth 8 "$here/x.png"
    heif-enc -A -q 60 -o "$here/x.avif" "$here/x.png" >/dev/null
    local at
    at=$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read().index(b"ispe") + 8)' \
        "$here/x.avif")
    claim "$here/x.avif" "$at" 20000 20000 4 big
    picture_row x.avif '^error: Picture is too large to show \(20000 x 20000 pixels\)$'
}
row_raw_of_garbage() {
    { printf 'II*\0\x08\0\0\0'; head -c 30000 /dev/urandom; } >"$here/x.dng"
    picture_row x.dng '^error: Raw image is not valid: '
}
# Metafiles with text, one after another in the running program (each handed over by another
# start), as a user opening several would: the converter's fontconfig teardown once took the
# program down after some of them.
act_open_metafiles_in_a_row() {
    local round name
    for round in 1 2 3; do
        for name in drawing.emf placeable.wmf small.emf plain.wmf; do
            hand_over "$name"
        done
    done
}
row_metafiles_one_after_another() {
    python3 -c '
import os, sys
sys.path.insert(0, sys.argv[1])
import makeSeeds
for kind, seeds in (("wmf", makeSeeds.wmf_seeds()), ("emf", makeSeeds.emf_seeds())):
    for name, data in seeds.items():
        open(os.path.join(sys.argv[2], name + "." + kind), "wb").write(data)' \
        "$(dirname "$(realpath "$0")")/../../fuzz/seeds" "$here"
    opens="$here/drawing.emf"
    act=act_open_metafiles_in_a_row
    expect=''
}
# helper_row COMMAND EXPECT: x.png, given on the command line, makes the tests' hostile helper do
# COMMAND; the box must match EXPECT.
helper_row() {
    [ -x "$hostile_helper" ] || { skip_reason="the tests' hostile decode helper is not built"; return; }
    printf 'PAIRVIEW-TEST %s\n' "$1" >"$here/x.png"
    prelude="export PAIRVIEW_DECODE_HELPER=$hostile_helper;"
    opens="$here/x.png"
    act=act_await_box
    expect=$2
}
# The box comes when the helper has failed; a hang is found out at its deadline (20 s for a
# small file).
act_await_box() {
    until_true 40 grep -qE '^error: ' "$work/program.log" || fail "no box within 40 s"
}
row_decode_helper_crashes() { helper_row crash '^error: Cannot open file .*/x\.png$'; }
row_decode_helper_hangs_past_its_deadline() {
    helper_row hang '^error: Cannot open file .*/x\.png$'
}
# Under AddressSanitizer the address space is left free (it reserves terabytes of shadow), and
# the helper says so.
row_decode_helper_asks_for_more_memory_than_its_limit() {
    helper_row hog '^error: (Not enough memory to decode the picture|no address-space limit)$'
}
row_empty_file() { : >"$here/x.jpg"; act=act_select_first; expect='^error: JPEG error #'; }
row_absurd_declared_size() {
    claiming_jpeg >"$here/x.jpg"
    act=act_select_first
    expect='^error: Picture is too large to show \(16000 x 16000 pixels\)$'
}
row_sparse_900mb_around_a_tiny_picture() {
    convert -size 1x1 xc:red "$here/x.jpg"
    truncate -s 900M "$here/x.jpg"
    act=act_select_first
    expect=''
}
row_jpg_that_is_a_folder() { mkdir "$here/x.jpg"; act=act_select_first; expect=''; }
row_named_pipe() { mkfifo "$here/x.jpg"; act=act_select_first; expect=''; }
row_link_to_an_endless_device() { ln -s /dev/zero "$here/x.jpg"; act=act_select_first; expect=''; }
row_dangling_link() { ln -s "$here/nothing.jpg" "$here/x.jpg"; act=act_select_first; expect=''; }
row_unreadable_file() {
    cp "$work/photo.jpg" "$here/x.jpg"
    chmod 000 "$here/x.jpg"
    act=act_select_first
    # Root reads it all the same.
    expect='^error: Cannot open file .*/x\.jpg$'
    [ "$(id -u)" != 0 ] || expect=''
}
row_deleted_between_listing_and_click() {
    cp "$work/photo.jpg" "$here/x.jpg"
    act=act_delete_then_select
    expect=''
    changes_files=1
}
row_cut_short_between_listing_and_click() {
    cp "$work/photo.jpg" "$here/x.jpg"
    act=act_cut_short_then_select
    expect='^error: JPEG error #'
    changes_files=1
}
row_pipe_in_place_of_a_listed_file() {
    cp "$work/photo.jpg" "$here/x.jpg"
    act=act_pipe_then_select
    expect=''
    changes_files=1
}
row_device_in_place_of_a_listed_file() {
    cp "$work/photo.jpg" "$here/x.jpg"
    act=act_device_then_select
    expect=''
    changes_files=1
}
row_thirty_thousand_files() {
    python3 -c 'import os, sys
for i in range(30000): os.link(sys.argv[1], os.path.join(sys.argv[2], "%05d.jpg" % i))' \
        "$work/photo.jpg" "$here"
    act=act_walk_the_list
    expect='.'
}
row_odd_names() {
    local name
    for name in $'line\nbreak.jpg' $'tab\there.jpg' 'back\slash.jpg' $'cp1251 \xD4\xEE\xF2\xEE.jpg' \
        $'latin1 caf\xE9.jpg' $'bad byte \xFF.jpg' "$(printf 'x%.0s' {1..250}).jpg"; do
        cp "$work/photo.jpg" "$here/$name"
    done
    act=act_walk_the_list
    expect=''
}
row_folder_removed_while_shown() {
    mkdir "$here/shown"
    cp "$work/photo.jpg" "$here/shown/a.jpg"
    cp "$work/other.jpg" "$here/shown/b.jpg"
    prelude='cd shown &&'
    act=act_remove_folder_then_select
    expect=''
    changes_files=1
}
row_folder_without_execute_permission() {
    mkdir "$here/locked"
    cp "$work/photo.jpg" "$here/locked/a.jpg"
    # Entered first, then locked: what a start in such a folder meets.
    prelude='cd locked && chmod 600 . &&'
    act=act_select_first
    changes_files=1
    # Root passes through the permission; anyone else sees no file to open.
    expect='.'
}
row_start_in_a_removed_folder() {
    mkdir "$here/gone"
    cp "$work/photo.jpg" "$here/a.jpg"
    prelude='cd gone && rmdir ../gone &&'
    act=act_select_first
    changes_files=1
    expect=''
}
row_start_deeper_than_path_max() {
    cp "$work/photo.jpg" "$here/a.jpg"
    local step
    step=$(printf 'd%.0s' {1..200})
    prelude="for i in \$(seq 25); do mkdir $step && cd $step || exit 1; done &&"
    act=act_select_first
    changes_files=1
    expect=''
}
row_store_of_garbage() {
    store_row
    head -c 4096 /dev/urandom >"$store"
}
row_store_with_huge_counts() {
    store_row
    valid_store 2000000000 >"$store"
}
row_store_of_200mb() {
    store_row
    # Only the header and the cells the counts ask for are kept; the rest is read through, and
    # the list opens with its one file.
    expect=''
    { valid_store 2; yes 'a long line of a list nobody keeps' | head -c 200M || true; } >"$store"
}
row_store_that_is_a_folder() {
    store_row
    mkdir "$store"
}
row_read_only_store() {
    store_row
    expect=''
    valid_store 2 >"$store"
    chmod 444 "$store"
}
row_store_on_a_full_disk() {
    skip_reason="a full file system needs mount rights (the list's own tests fill one with a file-size limit)"
}
# A compositor that ended left its socket behind while the X server runs on: the window comes
# up on X, and Qt is not sent to the dead socket first (it would say so on standard error).
act_nothing_said_of_wayland() {
    ! grep -qi wayland "$work/program.log" || fail "the program wrote: $(grep -i wayland "$work/program.log")"
}
row_dead_wayland_socket_beside_x() {
    cp "$work/photo.jpg" "$here/a.jpg"
    python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.close()' \
        "$here/wayland-dead"
    prelude="unset QT_QPA_PLATFORM; export WAYLAND_DISPLAY=$here/wayland-dead;"
    act=act_nothing_said_of_wayland
    expect=''
}
viewer_row() {
    cp "$work/photo.jpg" "$here/a.jpg"
    cp "$work/other.jpg" "$here/b.jpg"
    box_text=$1
    act=act_viewer_box
    expect=''
}
row_viewer_gives_memory_back() {
    convert -seed 5 -size 4000x3000 plasma:fractal "$here/a.jpg"
    convert -size 4000x3000 gradient:red-blue "$here/b.jpg"
    # Under AddressSanitizer freed memory waits in its quarantine before it goes back to the
    # system; without one, what is measured is the program's own release.
    prelude='export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0";'
    act=act_viewer_gives_memory_back
    expect=''
}
hand_over_row() {
    cp "$work/photo.jpg" "$here/a.jpg"
    cp "$work/other.jpg" "$here/b.jpg"
    convert -size 1600x1200 xc:red "$here/c.jpg"
    cp "$here/c.jpg" "$here/d.jpg"
    act=act_hand_over_to_viewer
    expect=''
}
row_files_handed_over_to_the_open_viewer() { hand_over_row; }
row_files_handed_over_while_f3_waits() {
    hand_over_row
    # A photo of noise, slow to decode, for F3 to wait on.
    convert -size 4000x3000 xc: +noise Random "$here/a.jpg"
    hand_over_at_once=1
}
row_viewer_box_letters() { viewer_row 'abc'; }
row_viewer_box_1e308() { viewer_row '1e308'; }
row_viewer_box_nan() { viewer_row 'nan'; }
row_viewer_box_inf() { viewer_row '-inf'; }
row_viewer_box_minus_zero() { viewer_row '-0'; }
row_viewer_box_comma() { viewer_row '1,5'; }
row_viewer_box_huge_number() { viewer_row '123456789012345678901234567890'; }

# --- running a row --------------------------------------------------------------------------

# True when no decode helper of this test runs.
no_helper_left() {
    local exe
    for exe in /proc/[0-9]*/exe; do
        case "$(readlink "$exe" 2>/dev/null)" in
        "$prog/pairview-decode" | "$hostile_helper") return 1 ;;
        esac
    done
}
# The state of every file the row made, to see afterwards that none was changed.
snapshot() {
    find "$work/rows/$row" "$prog" \( -path "$prog/pairview" -o -path "$prog/pairview-decode*" \) \
        -prune -o -printf '%P %y %s %T@ %m\n' \
        2>/dev/null | sort
}

run_row() {
    row=$1
    here="$work/rows/$row"
    mkdir -p "$here"
    prelude='' opens='' act=act_none expect='' changes_files='' box_text='' skip_reason=''
    hand_over_at_once=''
    rm -rf "$store"
    "row_$row"
    if [ -n "$skip_reason" ]; then
        echo "== $row: SKIPPED ($skip_reason)"
        return
    fi
    echo "== $row"
    local before after
    before=$(snapshot)

    # bash runs the prelude in the row's folder (dash cannot enter a folder deeper than
    # PATH_MAX) and then execs the program, so $! is the program.
    (cd "$here" && exec env PAIRVIEW_TEST_BOXES=print QT_QPA_PLATFORM=xcb \
        XDG_RUNTIME_DIR="$work/run" HOME="$work/home" \
        bash -c "$prelude exec \"\$0\" \"\$@\"" "$prog/pairview" ${opens:+"$opens"}) \
        >"$work/program.log" 2>&1 &
    program=$!
    pids+=($program)
    await_main_window "$program"

    "$act"

    answers_promptly || fail "the window did not answer within 5 s"

    local peak
    peak=$(peak_memory_mb "$program")
    [ -n "$peak" ] && [ "$peak" -lt "$memory_mb" ] ||
        fail "the program took ${peak:-?} MiB (bound $memory_mb MiB)"

    local boxes
    boxes=$(grep -E '^(error|message|confirm|input): ' "$work/program.log" || true)
    if [ -z "$expect" ]; then
        [ -z "$boxes" ] || fail "unexpected box: $boxes"
    else
        [ -n "$boxes" ] || [ "$expect" = . ] || fail "no box; expected one matching $expect"
        if [ -n "$boxes" ]; then
            while IFS= read -r line; do
                [[ "$line" =~ $expect ]] || fail "box \"$line\" does not match $expect"
            done <<<"$boxes"
        fi
    fi
    [ -n "$changes_files" ] && before=$(snapshot)

    keys alt+F4
    local status
    wait_status "$program" "Alt+F4 did not end the program"
    [ "$status" = 0 ] || fail "the program ended with status $status"
    after=$(snapshot)
    # The helpers go with the program: the one started ahead ends when the program's end of
    # its socket closes.
    until_true 10 no_helper_left || fail "a decode helper stayed running"
    [ "$before" = "$after" ] || fail "files changed: $(diff <(echo "$before") <(echo "$after") | head -n 5)"
    chmod -R u+rwx "$here" 2>/dev/null || true
    rm -rf "$here" "$store"
}

for name in $(declare -F | awk '{ print $3 }' | sed -n 's/^row_//p'); do
    [[ "$name" =~ $only ]] && run_row "$name"
done
echo "PASS"
