#!/usr/bin/env bash
# Draws the window designer's kind icons (24 x 24 Windows bitmaps) into data/cmps/ with ImageMagick.
# The palette draws an icon transparently: the colour of its bottom-left pixel (magenta here) is left
# out, so every icon keeps that corner in the key colour and never uses it elsewhere. Drawn without
# antialiasing, so no blend of the key colour shows at the edges.
# Usage: scripts/make-kind-icons.sh [out-dir]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$repo/data/cmps}
mkdir -p "$out"

key='#FF00FF'
ink='#1F2A3A'
accent='#3B6EA5'
light='#FFFFFF'
face='#D9DCE3'
shadow='#7A8190'

icon() {
    local name=$1
    shift
    convert -size 24x24 "xc:$key" +antialias "$@" -type TrueColor "BMP3:$out/$name.bmp"
}

# Box: a raised square panel with its caption in the middle.
icon Box \
    -fill "$face" -stroke "$shadow" -draw 'rectangle 1,1 22,22' \
    -stroke "$light" -draw 'line 2,2 21,2' -draw 'line 2,2 2,21' \
    -stroke "$shadow" -draw 'line 3,21 21,21' -draw 'line 21,3 21,21' \
    -stroke none -fill "$accent" -draw 'rectangle 6,10 17,13'

# Frame: an etched group outline with its caption in the top edge.
icon Frame \
    -fill none -stroke "$shadow" -draw 'rectangle 1,6 21,21' \
    -stroke "$light" -draw 'rectangle 2,7 22,22' \
    -stroke none -fill "$face" -draw 'rectangle 4,3 15,9' \
    -fill "$accent" -draw 'rectangle 5,5 14,7'

# Button: a push button with a caption.
icon Button \
    -fill "$face" -stroke "$ink" -draw 'roundrectangle 1,5 22,18 3,3' \
    -stroke "$light" -draw 'line 3,7 20,7' \
    -stroke "$shadow" -draw 'line 3,16 20,16' \
    -stroke none -fill "$ink" -draw 'rectangle 7,11 16,12'

# Check: a ticked box.
icon Check \
    -fill "$light" -stroke "$ink" -draw 'rectangle 3,3 20,20' \
    -stroke "$accent" -strokewidth 2 -draw 'polyline 6,11 10,16 17,6'

# Option: a chosen round button.
icon Option \
    -fill "$light" -stroke "$ink" -draw 'circle 11,11 11,2' \
    -stroke none -fill "$accent" -draw 'circle 11,11 11,7'

# Text: a letter over two lines of text.
icon Text \
    -fill "$ink" -stroke none -draw 'polygon 4,15 9,2 11,2 16,15 13,15 10,6 7,15' \
    -draw 'rectangle 7,10 13,11' \
    -fill "$accent" -draw 'rectangle 2,18 21,19' -draw 'rectangle 2,21 15,22'

# Input: a sunken edit field with a caret.
icon Input \
    -fill "$light" -stroke "$shadow" -draw 'rectangle 1,6 22,17' \
    -stroke "$ink" -draw 'line 2,7 21,7' -draw 'line 2,7 2,16' \
    -stroke none -fill "$accent" -draw 'rectangle 5,10 10,13' \
    -stroke "$ink" -draw 'line 13,9 13,14' -draw 'line 12,9 14,9' -draw 'line 12,14 14,14'

# List: a box of item lines, one of them selected, with a scroll bar.
icon List \
    -fill "$light" -stroke "$shadow" -draw 'rectangle 1,2 22,21' \
    -stroke none -fill "$face" -draw 'rectangle 18,3 21,20' \
    -fill "$shadow" -draw 'rectangle 19,5 20,9' \
    -fill "$ink" -draw 'rectangle 4,5 14,6' -draw 'rectangle 4,15 12,16' -draw 'rectangle 4,19 13,19' \
    -fill "$accent" -draw 'rectangle 2,9 17,12' \
    -fill "$light" -draw 'rectangle 4,10 13,11'

# Combo: an edit field with a drop-down button and its arrow.
icon Combo \
    -fill "$light" -stroke "$shadow" -draw 'rectangle 1,6 22,17' \
    -stroke none -fill "$accent" -draw 'rectangle 4,10 11,13' \
    -fill "$face" -stroke "$shadow" -draw 'rectangle 15,7 21,16' \
    -stroke none -fill "$ink" -draw 'polygon 16,10 20,10 18,13'

echo "kind icons: $out"
