#!/bin/sh
# Compares (check) or rewrites (update) the stored kind dumps of the highlighter reference inputs: the
# sample projects' PHP files, the script library's PHP files and the edge files in reference/edge/.
# The dump of an input lies in tests/highlight/reference/ under the input's path below the source tree
# (edge files: beside the input), with ".kinds" appended.
# Usage: references.sh check|update TOOL SOURCE_DIR
set -u
mode=${1:-}
tool=${2:-}
src=${3:-}
if [ "$mode" != check ] && [ "$mode" != update ] || [ ! -x "$tool" ] || [ ! -d "$src" ]; then
    echo "usage: references.sh check|update TOOL SOURCE_DIR" >&2
    exit 2
fi
ref=tests/highlight/reference
cd "$src" || exit 2

inputs() {
    find data/samples data/KM.Inc -type f -name '*.php'
    find "$ref/edge" -type f ! -name '*.kinds'
}
dump_of() {
    case $1 in
    "$ref"/*) echo "$1.kinds" ;;
    *) echo "$ref/$1.kinds" ;;
    esac
}

work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
inputs | LC_ALL=C sort >"$work/inputs"
if [ "$mode" = update ]; then
    # Rewritten from scratch, so that the dumps of inputs that are gone go too.
    find "$ref" -type f -name '*.kinds' -exec rm -f {} +
fi
while IFS= read -r input; do
    dump=$(dump_of "$input")
    if ! "$tool" "$input" >"$work/actual" 2>"$work/err"; then
        echo "FAIL $input: the dump tool failed: $(cat "$work/err")"
        failed=1
        continue
    fi
    if [ "$mode" = update ]; then
        mkdir -p "$(dirname "$dump")"
        cp "$work/actual" "$dump"
        continue
    fi
    echo "$dump" >>"$work/dumps"
    if [ ! -f "$dump" ]; then
        echo "FAIL $input: no stored dump $dump (scripts/update-highlight-references.sh writes it)"
        failed=1
    elif ! cmp -s "$dump" "$work/actual"; then
        # The first line that differs, with both versions.
        awk -v input="$input" '
            NR == FNR { want[FNR] = $0; wanted = FNR; next }
            { got = FNR
              if (!(FNR in want) || want[FNR] != $0) { report(FNR, want[FNR], $0); exit } }
            END { if (!done && got < wanted) report(got + 1, want[got + 1], "(end of dump)") }
            function report(line, expected, actual) {
                printf "FAIL %s: line %d differs\n  stored: %s\n  now:    %s\n", input, line, expected, actual
                done = 1
            }' "$dump" "$work/actual"
        failed=1
    fi
done <"$work/inputs"

if [ "$mode" = check ]; then
    # A stored dump whose input is gone is stale.
    find "$ref" -type f -name '*.kinds' | LC_ALL=C sort >"$work/stored"
    LC_ALL=C sort "$work/dumps" 2>/dev/null | comm -23 "$work/stored" - | while IFS= read -r stale; do
        echo "FAIL $stale: its input is gone (scripts/update-highlight-references.sh removes it)"
        echo stale >>"$work/stale"
    done
    [ -f "$work/stale" ] && failed=1
    [ "$failed" = 0 ] && echo "$(wc -l <"$work/inputs") reference inputs match their stored dumps"
fi
exit "$failed"
