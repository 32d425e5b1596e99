#!/usr/bin/env bash
# Screenshots of the built sample programs under a virtual X server. Each sample (data/samples/*) is
# copied into a temporary projects folder beside the script library KM.Inc and built by the IDE's own
# builder (`Scrivel --build`), so the program carries the project's icon and package exactly as a user
# gets them. Each program runs under xvfb (with openbox when it is installed, so windows get frames,
# captions and icons), is photographed once its window has painted, and is then ended.
# Usage: scripts/screenshot-samples.sh [build-dir] [out-dir] [sample ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=${2:-/tmp/sample-shots}
shift $(($# > 2 ? 2 : $#)) || true
samples=("$@")
[ ${#samples[@]} -eq 0 ] && samples=(Calc Showcase ToDo)
ide="$build/dist/Scrivel"
[ -x "$ide" ] || { echo "no $ide: build the dist target first" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/data/KM.Inc" "$work/KM.Inc"

wm=""
command -v openbox >/dev/null && wm="openbox &"
for s in "${samples[@]}"; do
    cp -r "$here/data/samples/$s" "$work/$s"
    program=$(QT_QPA_PLATFORM=offscreen SCRIVEL_UNATTENDED=1 "$ide" --build "$work/$s/$s.ksp")
    shot="$out/$s.png"
    # Photograph (for up to 30 s) until the program's window has painted more than its background,
    # then once more a moment later so that the last paint is in the picture.
    xvfb-run -a -s "-screen 0 1024x768x24" sh -c "$wm cd '$(dirname "$program")'; '$program' & pid=\$!;
        for i in \$(seq 1 60); do
            sleep 0.5; import -window root '$shot'
            [ \$(convert '$shot' -format %k info:) -gt 16 ] && break; done
        sleep 1; import -window root '$shot'; kill \$pid" 2>/dev/null || true
    echo "screenshot: $shot"
done
