#!/bin/sh
# The packaging script: one deflated archive per folder, files at the archive root, unpacking to
# exactly the folder's files. Arguments: the script, a scratch folder.
set -eu
script=$1
work=$2
data=$(cd "$(dirname "$script")/../data" && pwd)
rm -rf "$work"
mkdir -p "$work"
bash "$script" "$work/zips" >/dev/null

fail=0
for dir in "$data/KM.Inc" "$data/KM.NewPrj" "$data"/samples/*; do
    name=$(basename "$dir")
    archive="$work/zips/$name.zip"
    if [ ! -f "$archive" ]; then
        echo "FAIL: $name.zip missing"; fail=1; continue
    fi
    unzip -tq "$archive" >/dev/null || { echo "FAIL: $name.zip does not test clean"; fail=1; }
    mkdir -p "$work/unpacked/$name"
    unzip -q "$archive" -d "$work/unpacked/$name"
    diff -r "$dir" "$work/unpacked/$name" >/dev/null || { echo "FAIL: $name.zip differs from its folder"; fail=1; }
done
# Files sit at the archive root, and large ones are deflated.
unzip -Z1 "$work/zips/Calc.zip" | grep -qx 'Main.php' || { echo "FAIL: Calc.zip has no Main.php at its root"; fail=1; }
unzip -Z1 "$work/zips/Showcase.zip" | grep -qx 'images/banner.bmp' || { echo "FAIL: Showcase images"; fail=1; }
unzip -Zv "$work/zips/KM.Inc.zip" KMWin32.php | grep -q 'compression method:.*deflated' ||
    { echo "FAIL: KMWin32.php is not deflated"; fail=1; }
# Running it again replaces the archives instead of adding to them.
bash "$script" "$work/zips" >/dev/null
[ "$(unzip -Z1 "$work/zips/Calc.zip" | wc -l)" -eq "$(find "$data/samples/Calc" -type f | wc -l)" ] ||
    { echo "FAIL: Calc.zip holds other entries than the folder's files"; fail=1; }
rm -rf "$work"
[ $fail -eq 0 ] && echo "package checks passed"
exit $fail
