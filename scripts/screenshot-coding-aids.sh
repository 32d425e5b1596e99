#!/usr/bin/env bash
# Screenshots the editor demo's coding aids under a virtual X server: the completion list under the
# caret with the identifiers' descriptions (the file's own, the script library's and the PHP engine's),
# and the find bar with its replace row and every match on screen marked.
# Usage: scripts/screenshot-coding-aids.sh [build-dir] [out-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
outdir=${2:-/tmp}
demo="$build/src/editor/scrivel-editor-demo"
sample=$(mktemp --suffix=.php)
trap 'rm -f "$sample"' EXIT
cat >"$sample" <<'PHP'
<?php
// Completion in the editor demo: Ctrl+Space lists identifiers, Ctrl+J templates.
class MainWnd extends Win32Wnd
{
    private $clicks = 0;

    function Ctl_btnOK_onClick() {
        $this->clicks++;
        $label = "Clicked " . $this->clicks . " times";
        $this->Ctl('lblInfo')->Set('text', str_
    }
}
PHP
shot() {
    local out=$1
    shift
    xvfb-run -a -s "-screen 0 1024x768x24" sh -c \
        "'$demo' --no-blink $* & pid=\$!; sleep 3; import -window root '$out'; kill \$pid"
    echo "screenshot: $out"
}
shot "$outdir/coding-aids-completion.png" --complete 9:999 --library "'$root/data/KM.Inc'" "'$sample'"
shot "$outdir/coding-aids-find.png" --find Press --replace Push "'$root/data/samples/Calc/MainWnd.php'"
