#!/usr/bin/env bash
# Makes the Debian package from the build folder with cpack, into the folder given.
# Usage: make_package.sh <build folder> <package folder>
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
rm -rf "$out/_CPack_Packages" "$out"/vantorel_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
ls "$out"/vantorel_*_amd64.deb
