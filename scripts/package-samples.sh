#!/usr/bin/env bash
# Zips the script library (data/KM.Inc), the new-project template (data/KM.NewPrj) and every sample
# project (data/samples/*) into OUTDIR, one archive per folder named {folder}.zip, deflated with
# Info-ZIP. Each archive holds the folder's files at its root (Calc.zip: Main.php, images/..., no
# leading Calc/), because the IDE unpacks every archive into a project folder named like the archive.
# Usage: scripts/package-samples.sh OUTDIR
set -euo pipefail
out=${1:?usage: package-samples.sh OUTDIR}
data="$(cd "$(dirname "$0")/../data" && pwd)"
command -v zip >/dev/null || { echo "package-samples.sh: Info-ZIP zip is not installed" >&2; exit 1; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"

folders=("$data/KM.Inc" "$data/KM.NewPrj")
for dir in "$data"/samples/*/; do
    [ -d "$dir" ] && folders+=("${dir%/}")
done

for dir in "${folders[@]}"; do
    name=$(basename "$dir")
    archive="$out/$name.zip"
    rm -f "$archive"
    # Files only, in a stable order; a built program's exe folder and logs are not part of a sample.
    (cd "$dir" && find . -type f ! -path './exe/*' ! -name '*.log' | sed 's|^\./||' | LC_ALL=C sort |
        zip -q -r -X -9 "$archive" -@)
    echo "$archive"
done
