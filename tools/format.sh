#!/usr/bin/env bash
# Formats the C and C++ files of the repository with its .clang-format.
#
#   tools/format.sh          rewrite every file that is not formatted
#   tools/format.sh --check  change nothing; fail and name the files that are not
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

mode=(-i)
if [[ ${1:-} == --check ]]; then mode=(--dry-run -Werror); fi

git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --style=file "${mode[@]}"
