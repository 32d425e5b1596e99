#!/usr/bin/env bash
# Screenshots the editor demo under a virtual X server: a PHP file with a long wrapped line, letters of
# several scripts, wide East Asian characters and an emoji, bytes that are not UTF-8, a selection across
# lines and the caret. Usage: scripts/screenshot-editor.sh [build-dir] [out.png]
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/ed.png}
demo="$build/src/editor/scrivel-editor-demo"
sample=$(mktemp --suffix=.php)
trap 'rm -f "$sample"' EXIT
{
    echo '<?php'
    echo '// A sample file for the editor demo.'
    echo 'class Greeter {'
    echo '    public function hello($name) {'
    echo '        $text = "Hello, " . $name . "! This line is long enough to wrap at the right margin of the editor.";'
    echo '        return strtoupper($text); // shout'
    echo '    }'
    echo '}'
    echo ''
    echo '$g = new Greeter();'
    echo 'echo $g->hello("world");'
    echo '$grüße_привет = "Grüße, ПРИВЕТ, γειά σου!";  // letters of any script'
    echo '$wide = "中文 日本語 한국어 😀";  // wide glyphs: one cell each'
    printf '$raw = "Latin-1 caf\xe9, a lone \xff byte";  // bytes that are not UTF-8\n'
} >"$sample"
# Wide (East Asian) glyphs show when a font has them (scripts/install-deps.sh installs one).
# --select L1:C1-L2:C2 selects from line L1 column C1 to line L2 column C2 (0-based) and leaves the caret
# at the end of the selection.
xvfb-run -a -s "-screen 0 1024x768x24" sh -c \
    "'$demo' --no-blink --select 3:4-5:10 '$sample' & pid=\$!; sleep 2; import -window root '$out'; kill \$pid"
echo "screenshot: $out"
