#!/usr/bin/env bash
# The Debian package of a build, end to end: makes it with cpack, checks its Depends, unpacks it into a
# temporary root with dpkg-deb -x and, with the IDE from there, builds and runs the Calc sample (as the
# first start installs it, from the package's share/scrivel/prjzip) with its buttons pressed by script.
# The unpacked IDE has to find its loader folder in ../lib/scrivel and copy the engine that the
# package links to into the program's folder.
# Usage: scripts/test-deb.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: test-deb.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "test-deb: $*" >&2
    exit 1
}

cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for need in libphp8.2-embed qt6-qpa-plugins libqt6widgets6 libstdc++6; do
    case ", $depends" in *", $need"*) ;; *) fail "Depends lacks $need: $depends" ;; esac
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/Scrivel usr/lib/scrivel/loader/ScrivelLdr usr/lib/scrivel/loader/libscrivel_php.so \
    usr/lib/scrivel/loader/libscrivel_gui.so usr/lib/scrivel/loader/libphp8.2.so \
    usr/share/scrivel/prjzip/Calc.zip usr/share/scrivel/prjzip/KM.Inc.zip \
    usr/share/applications/scrivel.desktop usr/share/icons/hicolor/48x48/apps/scrivel.png \
    usr/share/icons/hicolor/64x64/apps/scrivel.png usr/share/icons/hicolor/128x128/apps/scrivel.png; do
    [ -e "$root/$f" ] || fail "missing in the package: $f"
done

projects="$work/home/Documents/Scrivel"
for sample in Calc KM.Inc; do
    mkdir -p "$projects/$sample"
    unzip -q "$root/usr/share/scrivel/prjzip/$sample.zip" -d "$projects/$sample"
done
cat >"$projects/Calc/Main.php" <<'PHP'
<?php
Uses("KMInc", "CalcEngine");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
foreach (['1', '2', 'Add', '3', 'Equals'] as $k)
    SendMessage($w->Ctl('btn' . $k)->Handle, 245, 0, 0);
Rem('display ' . $w->boxDisplay->text);
?>
PHP

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen SCRIVEL_UNATTENDED=1
log=$(cd "$work" && "$root/usr/bin/Scrivel" --run "$projects/Calc/Calc.ksp") || fail "Scrivel --run failed"
case "$log" in *"[#] display 15"*) ;; *) fail "the sample did not compute 12 + 3: $log" ;; esac
exe="$projects/Calc/exe"
# The sample is standalone: one file that carries the engine (followed through the installed link) and
# our modules inside.
[ -f "$exe/Calc" ] || fail "no program: $(ls "$exe")"
[ ! -e "$exe/libscrivel_gui.so" ] && [ ! -e "$exe/libphp8.2.so" ] || fail "files beside the program: $(ls "$exe")"
grep -q "scrivel.lib/libphp8.2.so" "$exe/Calc" || fail "the program does not carry the engine"
echo "test-deb: $(basename "$deb") unpacked, Calc built and run from it"
