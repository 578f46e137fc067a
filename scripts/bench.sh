#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all, or those whose name is given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
for b in build/bench/bench_*; do
  name=$(basename "$b")
  if [ $# -gt 0 ] && [[ ! " $* " == *" ${name#bench_} "* ]]; then continue; fi
  echo "== $name"
  "$b"
done
