#!/usr/bin/env bash
# At "Исходный размер" a photo is shown pixel for pixel as djpeg decodes it, on a real X server
# at the scale factors 1, 1.5 and 2.
#   tests/smoke/pixelExact.sh PIXEL_EXACT_TEST_EXECUTABLE
# Starts its own Xvfb and openbox; exits 77 (skipped) only when Xvfb is not installed, and not
# even then when PAIRVIEW_SMOKE_REQUIRED is set (as CI does).
set -euo pipefail

exe=$(realpath "$1")

# shellcheck source=tests/smoke/xsession.sh
. "$(dirname "$(realpath "$0")")/xsession.sh"

require_x_tools openbox convert cjpeg djpeg xprop
begin_x_test pixels
start_x_session 1600x1200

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
