#!/bin/sh
# Rewrites the highlighter's reference dumps (tests/highlight/reference/*.kinds) with the dump tool of a
# build tree, after a deliberate change of the highlighter or of its inputs. Review the change with
# `git diff tests/highlight/reference` before committing it.
# Usage: scripts/update-highlight-references.sh [BUILD_DIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
ninja -C "$build" scrivel-highlight >/dev/null
exec sh "$root/tests/highlight/references.sh" update "$build/src/editor/scrivel-highlight" "$root"
