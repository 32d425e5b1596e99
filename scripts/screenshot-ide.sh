#!/usr/bin/env bash
# Screenshots of the IDE's main window under a virtual X server, with the sample projects copied into a
# temporary projects folder: the welcome page, the project page after a run, the source page (a window
# class, Calc's coloured CalcEngine.php, and a file with text of several scripts), the designer page, the
# About box and the configuration dialog.
# Needs the targets ide_ui_window, ScrivelLdr and scrivel_php built in the build folder.
# Usage: scripts/screenshot-ide.sh [build-dir] [out-dir]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
out=${2:-/tmp/ide-shots}
window="$build/tests/ide_ui/ide_ui_window"
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The window program beside a cmps/ folder, where the IDE finds the designer's component data.
mkdir -p "$work/bin"
cp "$window" "$work/bin/"
cp -r "$repo/data/cmps" "$work/bin/cmps"
window="$work/bin/ide_ui_window"
export HOME="$work/home"
export XDG_DOCUMENTS_DIR="$HOME/Documents"
projects="$XDG_DOCUMENTS_DIR/Scrivel"
mkdir -p "$projects"
cp -r "$repo"/data/samples/* "$projects/"
cp -r "$repo/data/KM.NewPrj" "$repo/data/KM.Inc" "$projects/"

# A small project that logs a few lines, writes a line of output, makes one mistake that its
# diagnostics channel reports, and ends by itself, so that a run finishes unattended.
greeter="$projects/Greeter"
cp -r "$repo/data/KM.NewPrj" "$greeter"
mv "$greeter/New.ksp" "$greeter/Greeter.ksp"
sed -i 's/^Description=.*/Description=Writes a greeting to the log/; s/^Title=.*/Title=Greeter/; s/^ExeName=.*/ExeName=Greeter.exe/' \
    "$greeter/Greeter.ksp"
printf '<?php\r\nRem("Hello from Greeter.");\r\nRem("2 + 3 = " . (2 + 3));\r\necho "Greeting written.\\n";\r\nFiles()->ReadFormFile("names.txt");\r\nRem("Done.");\r\n?>' >"$greeter/Main.php"

loader="$work/loader"
mkdir -p "$loader"
if [ -x "$build/dist/loader/ScrivelLdr" ]; then
    cp "$build"/dist/loader/* "$loader/"
else
    cp "$build/src/runtime/ScrivelLdr" "$build/src/runtime/libscrivel_php.so" "$loader/"
fi

settings="$work/Scrivel.ini"
write_settings() {
    printf '[IDE]\r\nLastProject=%s\r\nProjectsFolder=%s/\r\n\r\n' "$1" "$projects" >"$settings"
}

# shot NAME [window arguments...]: starts the window, waits, grabs the screen, ends the window.
shot() {
    local name=$1
    shift
    xvfb-run -a -s "-screen 0 1280x800x24" sh -c \
        "'$window' '$settings' --loader '$loader/' $* & pid=\$!; sleep 4; import -window root '$out/$name.png'; kill \$pid; wait \$pid" \
        || true
    echo "screenshot: $out/$name.png"
}

write_settings "$projects/Calc/Calc.ksp"
shot welcome --tab Projects
write_settings "$greeter/Greeter.ksp"
shot project-after-run --run --tab Greeter.ksp
shot source --tab MainWnd.php
write_settings "$projects/Calc/Calc.ksp"
shot source-calcengine --tab CalcEngine.php
# A file with Cyrillic, German, CJK and emoji text, and one byte that is not UTF-8.
printf '<?php\r\n// Привет, мир! Grüße aus Köln.\r\n$greeting = "你好，世界";  // CJK: one cell each\r\n$mood = "😀 🎉 ok";  // emoji\r\n$raw = "caf\xe9";  // a byte that is not UTF-8\r\nfunction Größe($ширина) { return $ширина * 2; }\r\n?>\r\n' \
    >"$projects/Calc/Unicode.php"
shot source-unicode --tab Unicode.php
shot designer --tab MainWnd
shot about --about
shot config --config
