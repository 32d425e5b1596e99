#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the screenshot scripts need and the
# machine does not have yet. Safe to run any number of times.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libphp8.2-embed php8.2-dev php8.2-cli
    googletest libgtest-dev libgmock-dev
    zlib1g-dev libdeflate-dev python3 zip unzip dpkg-dev
    xvfb xauth x11-apps x11-utils openbox imagemagick xdotool fonts-dejavu-core fonts-wqy-microhei
    clang libclang-rt-dev ccache
    libqscintilla2-qt6-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
