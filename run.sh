#!/usr/bin/env bash
# Builds Scrivel, assembles the ready-to-run folder build/dist/ and starts the IDE from it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
cmake --build build --target dist

dist=build/dist
# A first start installs the sample projects; later starts keep the user's settings.
if [ ! -f "$dist/Scrivel.ini" ]; then
    printf '[Init]\r\nRequires=1\r\n\r\n' >"$dist/Scrivel.ini"
fi

if [ -x "$dist/Scrivel" ]; then
    exec "$dist/Scrivel" "$@"
fi
echo "Built into $dist:"
find "$dist" -maxdepth 2 | sort
