#!/usr/bin/env bash
# Checks that every tracked C++ file follows the house style (the .clang-format files);
# with --fix, formats them in place instead. Exit status 1 when a file is not formatted.
#     scripts/check-format.sh [--fix]
# CLANG_FORMAT names another clang-format binary (the style is tuned for Debian 12's, 14).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format}

case "${1:-}" in
    --fix) fix=1 ;;
    "") fix=0 ;;
    *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.cc' '*.h' '*.hpp')
if [ ${#files[@]} -eq 0 ]; then
    exit 0
fi
if [ "$fix" -eq 1 ]; then
    printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" -i
    exit 0
fi
if ! printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" --dry-run -Werror; then
    echo "Not in the house style; scripts/check-format.sh --fix formats the tree." >&2
    exit 1
fi
