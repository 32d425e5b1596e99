#!/usr/bin/env bash
# Screenshots of the ways into the code under a virtual X server: the execution log after a run that
# reports a warning with its place, the source page opened at that place, and the class file after the
# designer asked for a button's click handler.
# Needs the targets ide_ui_window, ScrivelLdr and scrivel_php built in the build folder.
# Usage: scripts/screenshot-codenav.sh [build-dir] [out-dir]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
out=${2:-/tmp/ide-shots}
window="$build/tests/ide_ui/ide_ui_window"
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cp "$window" "$work/bin/"
cp -r "$repo/data/cmps" "$work/bin/cmps"
window="$work/bin/ide_ui_window"
export HOME="$work/home"
export XDG_DOCUMENTS_DIR="$HOME/Documents"
# The program's message boxes print instead of waiting for a click, so that a run ends by itself.
export SCRIVEL_UNATTENDED=1
projects="$XDG_DOCUMENTS_DIR/Scrivel"
mkdir -p "$projects"
cp -r "$repo/data/KM.Inc" "$projects/"

# A project made from the new-project template whose Main.php reads a variable it never set.
project="$projects/Mistake"
cp -r "$repo/data/KM.NewPrj" "$project"
mv "$project/New.ksp" "$project/Mistake.ksp"
sed -i 's/^Description=.*/Description=Reads a variable it never set/; s/^Title=.*/Title=Mistake/; s/^ExeName=.*/ExeName=Mistake.exe/' \
    "$project/Mistake.ksp"
printf '<?php\r\nRem("Starting.");\r\n$total = 0;\r\nforeach ([1, 2, 3] as $n) {\r\n    $total += $n;\r\n}\r\nRem("Total: " . $totl);\r\nRem("Done.");\r\n?>' \
    >"$project/Main.php"

loader="$work/loader"
mkdir -p "$loader"
if [ -x "$build/dist/loader/ScrivelLdr" ]; then
    cp "$build"/dist/loader/* "$loader/"
else
    cp "$build/src/runtime/ScrivelLdr" "$build/src/runtime/libscrivel_php.so" "$build/src/runtime/libscrivel_gui.so" "$loader/"
fi

settings="$work/Scrivel.ini"
printf '[IDE]\r\nLastProject=%s\r\nProjectsFolder=%s/\r\n\r\n' "$project/Mistake.ksp" "$projects" >"$settings"

# A window manager makes the IDE's window active, so that the editor shows its caret; two pictures a
# moment apart catch the blinking caret in at least one ({name}.png, {name}-2.png and {name}-3.png).
wm=""
command -v openbox >/dev/null && wm="openbox >/dev/null 2>&1 &"
shot() {
    local name=$1
    shift
    xvfb-run -a -s "-screen 0 1280x800x24" sh -c \
        "$wm '$window' '$settings' --loader '$loader/' $* & pid=\$!; sleep 5; import -window root '$out/$name.png';
         sleep 0.35; import -window root '$out/$name-2.png'; sleep 0.35; import -window root '$out/$name-3.png'; kill \$pid; wait \$pid" \
        || true
    echo "screenshot: $out/$name.png"
}

shot log-error-line --run --tab Mistake.ksp
shot log-error-opened --run --tab Mistake.ksp --open-log-place
shot handler-written --tab MainWnd --handler txtHello
