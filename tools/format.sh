#!/usr/bin/env bash
# Applies .clang-format to every C++ file the repository tracks; with
# --check, changes nothing and exits non-zero naming each file that differs.
# The style is clang-format 14's reading of .clang-format (Debian 12's);
# another version may lay a line out otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-apply}
files=$(git ls-files '*.cpp' '*.h')
if [ "$mode" = --check ]; then
  # --dry-run -Werror fails on the first file that would change and names it.
  echo "$files" | xargs clang-format --dry-run -Werror
  echo "format: $(echo "$files" | wc -l) files as .clang-format lays them out"
else
  echo "$files" | xargs clang-format -i
fi
