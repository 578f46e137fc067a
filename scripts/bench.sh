#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all, or those whose name is given.
# Each benchmark runs three times and its fastest run counts in the printed
# ratios, so that a moment of load on a shared machine does not decide a
# ratio; BENCH_ARGS replaces these options (BENCH_ARGS= runs each once).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
# A benchmark that fails is reported and the others still run; the script
# then fails, naming it.
failed=()
for b in build/bench/bench_*; do
  name=$(basename "$b")
  if [ $# -gt 0 ] && [[ ! " $* " == *" ${name#bench_} "* ]]; then continue; fi
  echo "== $name"
  if ! "$b" ${BENCH_ARGS-"--benchmark_repetitions=3" "--benchmark_min_time=0.2"}; then
    echo "== $name FAILED"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed benchmarks: ${failed[*]}" >&2
  exit 1
fi
