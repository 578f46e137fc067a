#!/usr/bin/env bash
# Formats C++ files with the style of .clang-format (Debian's clang-format,
# installed by scripts/deps.sh).  By default only the files a change touches.
#   scripts/format.sh                 files that differ from main (commits of this
#                                     branch, staged and unstaged edits, new files)
#   scripts/format.sh --staged        the staged files only
#   scripts/format.sh --base REV      files that differ from REV
#   scripts/format.sh --all           every C++ file of src/, tests/, bench/, tools/
#   scripts/format.sh FILE...         the given files
# With --check nothing is written: the files that would change are listed and
# the script fails when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=change
base=main
check=0
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --staged) mode=staged ;;
    --all) mode=all ;;
    --base) shift; base="${1:?--base needs a revision}"; mode=change ;;
    --check) check=1 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    -*) echo "format.sh: unknown option $1" >&2; exit 2 ;;
    *) files+=("$1"); mode=files ;;
  esac
  shift
done

formatter=$(command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "format.sh: clang-format is missing; scripts/deps.sh installs it" >&2
  exit 1
fi

cxx_filter() { grep -E '\.(cpp|h|hpp|c)$' || true; }

case "$mode" in
  staged) mapfile -t files < <(git diff --cached --name-only --diff-filter=ACMR | cxx_filter) ;;
  all)    mapfile -t files < <(git ls-files src tests bench tools | cxx_filter) ;;
  change)
    mapfile -t files < <({ git diff --name-only --diff-filter=ACMR "$(git merge-base "$base" HEAD)";
                           git ls-files --others --exclude-standard; } | sort -u | cxx_filter) ;;
esac

todo=()
for f in ${files[@]+"${files[@]}"}; do
  [ -f "$f" ] && todo+=("$f")
done
if [ ${#todo[@]} -eq 0 ]; then
  exit 0
fi

if [ "$check" = 1 ]; then
  status=0
  for f in "${todo[@]}"; do
    if ! "$formatter" --style=file "$f" | cmp -s - "$f"; then
      echo "$f"
      status=1
    fi
  done
  exit $status
fi
"$formatter" --style=file -i "${todo[@]}"
