#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) on the project's own sources listed in the
# compile database of build folder $1, $2 at a time; exits non-zero on any
# finding. Generated files and other folders of the database are left out.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
sed -n 's|^ *"file": "\(.*\)",\{0,1\}$|\1|p' "$build/compile_commands.json" |
  grep -E "^$root/(platform|drivers|tonebench|install|tools|examples|tests)/" |
  # The private-header probe is built only to fail: it cannot compile.
  grep -v '/tests/platform/private_header_probe\.cpp$' | sort -u >"$build/tidy-files.txt"
echo "tidy: $(wc -l <"$build/tidy-files.txt") files, $jobs at a time"
# clang-tidy counts the compiler's own suppressed warnings on stderr: not findings.
xargs -P "$jobs" -n 2 clang-tidy -p "$build" --quiet <"$build/tidy-files.txt" \
  2> >(grep -v '^[0-9]* warnings\{0,1\} generated\.$' >&2)
echo "tidy: no findings"
