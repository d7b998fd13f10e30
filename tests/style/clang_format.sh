#!/usr/bin/env bash
# Every C++ file of ours reads as one person's: clang-format with the project's .clang-format changes nothing.
set -euo pipefail
root=${1:?usage: clang_format.sh SOURCE_DIR}
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup test)"; exit 1; }
# The files are laid out by Debian 12's clang-format 14. Later ones lay some constructs out otherwise
# (`struct stat info {};`, lambdas in calls), so with those the check is left to Debian 12.
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
    echo "SKIP: clang-format $version; the layout is checked with clang-format 14 (Debian 12)"
    exit 77
fi
mapfile -d '' files < <(find Code Encoder Companions tests bench Resources \
    \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) -type f -print0 2>/dev/null | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "no sources found under $root"; exit 1; }
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "Run: clang-format -i on the files named above"
    exit 1
fi
