#!/usr/bin/env bash
# Draws the application icon (a program window with a title bar and lines of script in it, in the
# colours of the IDE's own toolbar pictures) at 128 x 128 and scales it to the sizes the desktop
# entry installs: data/icons/scrivel-{48,64,128}.png. Needs ImageMagick; the PNGs are committed, so
# this runs only when the picture changes.
set -euo pipefail
cd "$(dirname "$0")/.."
out=data/icons
mkdir -p "$out"
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT

# Everything on a 128 grid: a shadow, the window frame, the title bar with its buttons, the client
# area with coloured script lines and a caret.
convert -size 128x128 xc:none \
    -fill 'rgba(0,0,0,0.25)' -draw 'roundrectangle 10,14 122,120 10,10' \
    -stroke '#3c3c46' -strokewidth 3 -fill '#eceef2' -draw 'roundrectangle 6,8 118,114 10,10' \
    -stroke none -fill '#3a6fc4' -draw 'roundrectangle 8,10 116,34 8,8' -draw 'rectangle 8,24 116,34' \
    -fill '#ffffff' -draw 'circle 102,22 106,22' -draw 'circle 89,22 93,22' \
    -fill '#7a3fb0' -draw 'roundrectangle 18,46 44,52 3,3' \
    -fill '#2f8f4e' -draw 'roundrectangle 50,46 96,52 3,3' \
    -fill '#c4572f' -draw 'roundrectangle 28,60 64,66 3,3' \
    -fill '#3a6fc4' -draw 'roundrectangle 70,60 104,66 3,3' \
    -fill '#3c3c46' -draw 'roundrectangle 28,74 86,80 3,3' \
    -fill '#2f8f4e' -draw 'roundrectangle 18,88 54,94 3,3' \
    -fill '#3c3c46' -draw 'rectangle 60,85 63,98' \
    "$big"

for size in 48 64 128; do
    convert "$big" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:$out/scrivel-$size.png"
done
echo "Drew $out/scrivel-{48,64,128}.png"
