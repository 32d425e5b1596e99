#!/usr/bin/env bash
# Screenshots of the window designer under a virtual X server with openbox, on the Calc sample:
#   designer-selected.png       Calc's window selected (its grips around the client area)
#   designer-palette-drag.png   a Button dragged from the palette, the preview under the pointer (the
#                               mouse is driven with xdotool, installed here when missing)
#   designer-after-drop.png     the same after the release: the new button, selected
#   designer-inspector-edit.png a button's text and colour changed through the inspector
# Needs the target ide_ui_window built in the build folder.
# Usage: scripts/screenshot-designer.sh [build-dir] [out-dir]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
out=$(mkdir -p "${2:-/tmp/designer-shots}" && cd "${2:-/tmp/designer-shots}" && pwd)

if ! command -v xdotool >/dev/null; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get install -y -qq --no-install-recommends xdotool >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
export XDG_DOCUMENTS_DIR="$HOME/Documents"
projects="$XDG_DOCUMENTS_DIR/Scrivel"
mkdir -p "$projects"
cp -r "$repo/data/samples/Calc" "$projects/"
cp -r "$repo/data/KM.Inc" "$projects/"

# The window program beside its cmps/ folder, as the IDE finds its component data.
bin="$work/bin"
mkdir -p "$bin"
cp "$build/tests/ide_ui/ide_ui_window" "$bin/"
cp -r "$repo/data/cmps" "$bin/cmps"
settings="$work/Scrivel.ini"
printf '[IDE]\r\nLastProject=%s\r\nProjectsFolder=%s/\r\n\r\n' "$projects/Calc/Calc.ksp" "$projects" >"$settings"

cat >"$work/session.sh" <<SESSION
set -u
openbox >/dev/null 2>&1 &
sleep 1
start() {
    "$bin/ide_ui_window" "$settings" --tab MainWnd "\$@" >"$work/geometry.txt" 2>/dev/null &
    pid=\$!
    sleep 5
}
stop() { kill \$pid; wait \$pid 2>/dev/null || true; }
place() { awk -v k="\$1" -v n="\$2" '\$1 == k && \$2 == n { print \$3, \$4 }' "$work/geometry.txt"; }

start --select window --geometry
import -window root "$out/designer-selected.png"
read -r px py < <(place palette Button)
read -r cx cy cw ch < <(awk '\$1 == "client" { print \$2, \$3, \$4, \$5 }' "$work/geometry.txt")
xdotool mousemove "\$px" "\$py" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove \$((px + (cx + 140 - px) * step / 8)) \$((py + (cy + 341 - py) * step / 8))
    sleep 0.1
done
sleep 0.5
import -window root "$out/designer-palette-drag.png"
xdotool mouseup 1
sleep 1
import -window root "$out/designer-after-drop.png"
stop

start --select btn5 --edit text Five --edit bgColor Gold --edit fontStyle bi
import -window root "$out/designer-inspector-edit.png"
stop
SESSION
xvfb-run -a -s "-screen 0 1440x900x24" bash "$work/session.sh"
for shot in designer-selected designer-palette-drag designer-after-drop designer-inspector-edit; do
    echo "screenshot: $out/$shot.png"
done
