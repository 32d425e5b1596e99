#!/usr/bin/env bash
# Drives the IDE as a user would, under a virtual X server with a window manager: the ready-to-run
# folder is copied with the Calc sample as its last project; while the IDE is open another program
# edits Calc's window description; then F5 (Run) builds and starts the program, which shows the edited
# caption. Photographs the IDE before and after, and the program while it runs.
# Usage: tests/ide_ui/drive-outside-edit.sh [build-dir] [out-dir]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
out=${2:-/tmp/ide-drive}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -x "$build/dist/Scrivel" ] || { echo "no $build/dist/Scrivel: build the dist target first" >&2; exit 1; }

missing=()
command -v xdotool >/dev/null || missing+=(xdotool)
command -v openbox >/dev/null || missing+=(openbox)
command -v xvfb-run >/dev/null || missing+=(xvfb)
command -v import >/dev/null || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/dist" "$work/dist"
projects="$work/projects"
mkdir -p "$projects" "$work/home"
cp -r "$repo/data/samples/Calc" "$repo/data/KM.Inc" "$projects/"
printf '[IDE]\r\nLastProject=%s\r\nProjectsFolder=%s/\r\n\r\n' "$projects/Calc/Calc.ksp" "$projects" \
    >"$work/dist/Scrivel.ini"

cat >"$work/drive.sh" <<DRIVE
set -u
export HOME="$work/home"
openbox >/dev/null 2>&1 &
sleep 1
"$work/dist/Scrivel" >"$work/ide.log" 2>&1 &
ide=\$!
win=\$(timeout 30 xdotool search --sync --name "Scrivel - Project" | head -1)
sleep 2
import -window root "$out/1-ide-open.png"
# Another program changes the window's caption while the IDE is open.
sed -i 's/title="Calc"/title="Calc (edited outside)"/' "$projects/Calc/Windows.xml"
sleep 2
import -window root "$out/2-ide-after-outside-edit.png"
xdotool windowactivate --sync "\$win" key F5
prog=\$(timeout 30 xdotool search --sync --name "edited outside" | head -1)
sleep 2
import -window root "$out/3-program-running.png"
# Closed as a user does: the window manager's close shortcut.
xdotool windowactivate --sync "\$prog" key alt+F4
sleep 3
import -window root "$out/4-ide-after-run.png"
xdotool windowactivate --sync "\$win" key alt+x
sleep 2
kill \$ide 2>/dev/null
wait \$ide 2>/dev/null
true
DRIVE
xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/drive.sh"

echo "window description after the run:"
grep -o 'title="Calc[^"]*"' "$projects/Calc/Windows.xml"
echo "program log:"
cat "$projects/Calc/exe/"*.log 2>/dev/null || echo "(none)"
cp "$work/ide.log" "$out/ide-stderr.txt"
ls "$out"/*.png
