#!/usr/bin/env bash
# Runs shellcheck over every shell script of the repository: the files under
# scripts/, tests/, benchmarks/ and .ci/ that end in .sh or start with a sh
# or bash line. Sourced files are followed (-x); a "source=" directive names
# its file from the repository's root, where this runs. Exit 1 on any
# finding, 2 when shellcheck is missing (scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."

command -v shellcheck >/dev/null || {
  echo "shellcheck.sh: shellcheck is not installed (scripts/setup.sh installs it)" >&2
  exit 2
}

files=()
while IFS= read -r -d '' file; do
  if [[ $file == *.sh ]] || head -n1 "$file" | grep -qE '^#!.*\b(ba)?sh\b'; then
    files+=("$file")
  fi
done < <(find scripts tests benchmarks .ci -type f ! -name '*.py' -print0 | sort -z)

shellcheck -x "${files[@]}"
echo "shellcheck: ${#files[@]} scripts clean"
