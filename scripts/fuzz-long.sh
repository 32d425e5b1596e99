#!/bin/bash
# Long fuzz runs outside CI: builds every fuzz target with ASan, UBSan and libFuzzer's coverage on all
# code (build-fuzz/), runs each for SECONDS (default 600) on a copy of its corpus, prints libFuzzer's
# final figures, and merges what the run found into the repository's corpus, minimised.
#     scripts/fuzz-long.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
build=$root/build-fuzz
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer"
links="-fsanitize=address,undefined"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$links" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$links" "-DCMAKE_SHARED_LINKER_FLAGS=$links" >/dev/null

# target  corpus folder (relative to fuzz/)
targets=(
    "fuzz_inflate zip/corpus_inflate"
    "fuzz_zip zip/corpus_zip_long"
    "fuzz_deflate deflate/corpus-long"
    "fuzz_xml xml/corpus"
    "fuzz_ini ini/corpus-long"
    "fuzz_editor editor/corpus-long"
    "fuzz_highlight highlight/corpus"
    "fuzz_package package/corpus"
    "fuzz_windows windows/corpus-long"
)
export QT_QPA_PLATFORM=offscreen SCRIVEL_UNATTENDED=1
export LSAN_OPTIONS=suppressions=$root/fuzz/windows/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for entry in "${targets[@]}"; do
    read -r name corpus <<<"$entry"
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    cmake --build "$build" --target "$name" >/dev/null
    exe=$(find "$build/fuzz" -name "$name" -type f -perm -u+x | head -1)
    work=$(mktemp -d)
    cp -r "$root/fuzz/$corpus/." "$work/"
    mkdir -p "$build/findings"
    echo "== $name: ${seconds} s"
    (cd "$work" && "$exe" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=4096 -artifact_prefix="$build/findings/$name-" \
        "$work" 2>&1) | grep -E "^#[0-9]+[[:space:]]+DONE|^stat::|ERROR|SUMMARY|crash-|timeout-|oom-" || true
    merged=$(mktemp -d)
    "$exe" -merge=1 "$merged" "$work" >/dev/null 2>&1 || true
    if [ -n "$(ls -A "$merged")" ]; then
        rm -rf "${root:?}/fuzz/$corpus"
        mkdir -p "$root/fuzz/$corpus"
        cp "$merged"/* "$root/fuzz/$corpus/"
        echo "corpus: $(ls "$root/fuzz/$corpus" | wc -l) files, $(du -sk "$root/fuzz/$corpus" | cut -f1) KB"
    fi
    rm -rf "$work" "$merged"
done
