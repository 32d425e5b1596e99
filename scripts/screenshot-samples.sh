#!/usr/bin/env bash
# Screenshots of the built sample programs under a virtual X server. Each sample (data/samples/*) is
# copied into a temporary projects folder beside the script library KM.Inc and built the way the IDE's
# builder builds it: a copy of the loader with the project's appicon.bmp written over the loader's
# icon image, then a package naming the project folder, its length and the marker; the engine module
# goes beside the program. Each program runs under xvfb (with openbox when it is installed, so windows
# get frames, captions and icons), is photographed after a pause and then ended.
# Usage: scripts/screenshot-samples.sh [build-dir] [out-dir] [sample ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
out=${2:-/tmp/sample-shots}
shift $(($# > 2 ? 2 : $#)) || true
samples=("$@")
[ ${#samples[@]} -eq 0 ] && samples=(Calc Showcase)
loader="$build/dist/loader"
[ -x "$loader/ScrivelLdr" ] || loader="$build/src/runtime"
[ -x "$loader/ScrivelLdr" ] || { echo "no ScrivelLdr under $build" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/data/KM.Inc" "$work/KM.Inc"

build_program() { # project-folder exe-name
    python3 - "$loader" "$1" "$2" <<'PY'
import io, os, shutil, struct, sys, zipfile
loader_dir, prj, exe = sys.argv[1:4]
MARKER = bytes.fromhex("8080FF6B6BFF6B6BFF6B6B5725FF5725FF5725FF73FF4873FF4873FF486BFFFF6BFFFF6BFFFFFFFF48FFFF48FFFF48FF")
data = bytearray(open(os.path.join(loader_dir, "ScrivelLdr"), "rb").read())
icon = os.path.join(prj, "appicon.bmp")
if os.path.exists(icon):
    # The last 255 blocks of 4096 bytes, the block farthest from the end winning.
    found = None
    end = len(data)
    for _ in range(255):
        start = max(0, end - 4096)
        block = data[start:end]
        for i in range(0, min(4048, len(block) - 47)):
            if block[i:i + 48] == MARKER:
                found = start + i - 3010
                break
        if start == 0:
            break
        end = start
    bmp = open(icon, "rb").read()
    offset, width, height, bits = (struct.unpack_from("<I", bmp, 10)[0], struct.unpack_from("<i", bmp, 18)[0],
                                   struct.unpack_from("<i", bmp, 22)[0], struct.unpack_from("<H", bmp, 28)[0])
    if found is not None and width == 32 and height == 32 and bits == 24:
        # Bottom row first in both: the rows go over unchanged, then an all-opaque mask.
        data[found:found + 3072] = bmp[offset:offset + 3072]
        data[found + 3072:found + 3200] = bytes(128)
    else:
        print("icon not patched", file=sys.stderr)
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("scrivel.project.path", prj.rstrip("/") + "//")
pack = buf.getvalue()
os.makedirs(os.path.join(prj, "exe"), exist_ok=True)
path = os.path.join(prj, "exe", exe)
with open(path, "wb") as f:
    f.write(bytes(data) + pack + struct.pack("<I", len(pack)) + b"*KestrumBuilder*")
os.chmod(path, 0o755)
shutil.copy(os.path.join(loader_dir, "libscrivel_php.so"), os.path.join(prj, "exe", "libscrivel_php.so"))
print(path)
PY
}

wm=""
command -v openbox >/dev/null && wm="openbox &"
for s in "${samples[@]}"; do
    cp -r "$here/data/samples/$s" "$work/$s"
    exe=$(sed -n 's/^ExeName=//p' "$work/$s/$s.ksp" | tr -d '\r')
    program=$(build_program "$work/$s" "${exe:-$s}")
    shot="$out/$s.png"
    xvfb-run -a -s "-screen 0 1024x768x24" sh -c \
        "$wm cd '$work/$s/exe'; '$program' & pid=\$!; sleep ${SHOT_DELAY:-4}; import -window root '$shot'; kill \$pid" \
        || true
    echo "screenshot: $shot"
done
