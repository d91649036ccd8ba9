#!/usr/bin/env bash
# At "Исходный размер" a photo is shown pixel for pixel as djpeg decodes it, on a real X server
# at the scale factors 1, 1.5 and 2.
#   tests/smoke/pixelExact.sh PIXEL_EXACT_TEST_EXECUTABLE
# Starts its own Xvfb and openbox; exits 77 (skipped) only when Xvfb is not installed, and not
# even then when PAIRVIEW_SMOKE_REQUIRED is set (as CI does).
set -euo pipefail

exe=$(realpath "$1")
if ! command -v Xvfb >/dev/null; then
    if [ -n "${PAIRVIEW_SMOKE_REQUIRED:-}" ]; then
        echo "FAIL: Xvfb is not installed; scripts/install-deps installs it." >&2
        exit 1
    fi
    echo "SKIPPED: Xvfb is not installed (scripts/install-deps installs it)."
    exit 77
fi
for tool in openbox convert cjpeg djpeg xprop; do
    command -v "$tool" >/dev/null ||
        { echo "FAIL: $tool is missing; scripts/install-deps installs it." >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pairview-pixels.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

# Fine texture with chroma subsampling: any resampling or half-pixel shift would show.
convert -seed 3 -size 1400x1000 plasma:fractal -attenuate 0.6 +noise Gaussian ppm:- |
    cjpeg -quality 90 -sample 2x2 >"$work/photo.jpg"
djpeg -outfile "$work/reference.ppm" "$work/photo.jpg"

status=0
for scale in 1 1.5 2; do
    echo "== QT_SCALE_FACTOR=$scale"
    env -u QT_SCREEN_SCALE_FACTORS -u QT_AUTO_SCREEN_SCALE_FACTOR QT_QPA_PLATFORM=xcb \
        QT_SCALE_FACTOR="$scale" XDG_RUNTIME_DIR="$work" PAIRVIEW_PHOTO="$work/photo.jpg" \
        PAIRVIEW_REFERENCE="$work/reference.ppm" "$exe" || status=1
done
exit $status
