#!/usr/bin/env bash
# Fuzzes the file readers and writers with libFuzzer (clang 14, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/.
#
#   scripts/fuzz.sh                       every target, 60 seconds each
#   scripts/fuzz.sh <target> [seconds]    one target ("all" for every target)
#   scripts/fuzz.sh --list                the targets
#   scripts/fuzz.sh --merge <target>      minimises the target's stored corpus
#                                         with what the runs found
#
# Each run starts from the stored corpus (tests/fuzz/corpus/<target>/) and
# adds what it finds to a working corpus in build-fuzz/corpus/<target>/; the
# stored one changes only through --merge.  Every finding (crash, timeout,
# memory limit, leak) is minimised and stored as a reproducer in
# tests/fuzz/crashes/<target>/, which the ordinary test suite replays.
# Before its run each target runs once on an empty input, which must end
# without a report of the sanitizers; one that does not is not fuzzed.
# The exit status is 1 when a run found something.
#
# Environment: FUZZ_JOBS (compile jobs, default 4), FUZZ_RSS_MB (memory limit
# per process, default 2048), FUZZ_ARGS (more libFuzzer options).
#
# Memory readings: the rss of libFuzzer's status lines climbs by about 400 MB
# in the first 50,000 executions while AddressSanitizer's quarantine of freed
# blocks fills (256 MB of payload by default), and then creeps up by some MB
# per 100,000 executions as libFuzzer's inputs grow longer, so that the
# quarantine holds larger blocks, and its corpus grows.  The target's own
# memory shows with the quarantine off:
#   ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=0
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
targets_dir=tests/fuzz/targets

all_targets() {
  sed -n 's/^EH_FUZZ_TARGET(\([a-z_0-9]*\)).*/\1/p' "$targets_dir"/*.cpp | sort
}

if [ "${1:-}" = "--list" ]; then
  all_targets
  exit 0
fi

merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
  shift
fi
target="${1:-all}"
seconds="${2:-60}"
if [ "$target" = "all" ]; then
  targets=($(all_targets))
else
  if ! all_targets | grep -qx "$target"; then
    echo "Unknown fuzz target: $target (scripts/fuzz.sh --list)" >&2
    exit 2
  fi
  targets=("$target")
fi

scripts/deps.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
# Runs of several targets at once share the build folder: the configure and
# build steps take turns under a lock so two builds never write it together.
mkdir -p "$build"
(
  flock 9
  # Configured each time: a build folder made before a target was added
  # knows no rule for it (the build would stop at once).
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DEMBERHOLLOW_FUZZ=ON >/dev/null
  cmake --build "$build" -j "${FUZZ_JOBS:-4}" --target test_thread_start \
    $(printf 'fuzz_%s ' "${targets[@]}")
) 9>"$build/.build-lock"

# The targets write their inputs to scratch files and the settings reader
# syncs what it saves: on a busy disk one such write can stall past the
# timeout, so the scratch folder lives in memory where the system has one.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=ignore
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
rss="${FUZZ_RSS_MB:-2048}"
found=0

# First the thread start's tests, built with the same runtime as the
# fuzzers: where the sanitizer does not know the program's threads, every
# target would end with a report of its own.  A run of no test fails too
# (the tests are compiled only where the build has the sanitizer).
echo "== ThreadStart.*"
if ! "$build/tests/test_thread_start" --gtest_filter='ThreadStart.*' >"$build/thread-start.log" 2>&1 ||
   ! grep -qE '^\[  PASSED  \] [1-9]' "$build/thread-start.log"; then
  echo "ThreadStart.* failed in the fuzz build ($build/thread-start.log):" >&2
  tail -n 30 "$build/thread-start.log" >&2
  exit 1
fi

for t in "${targets[@]}"; do
  fuzzer="$PWD/$build/fuzz/fuzz_$t"
  stored="$PWD/tests/fuzz/corpus/$t"
  work="$PWD/$build/corpus/$t"
  findings="$PWD/$build/findings/$t"
  crashes="$PWD/tests/fuzz/crashes/$t"
  mkdir -p "$stored" "$work" "$findings" "$crashes"

  if [ "$merge" = "1" ]; then
    # The smallest set of inputs that keeps the coverage of both corpora.
    merged="$PWD/$build/merged/$t"
    rm -rf "$merged"
    mkdir -p "$merged"
    "$fuzzer" -merge=1 -timeout=5 -rss_limit_mb="$rss" -close_fd_mask=1 \
      "$merged" "$stored" "$work" 2>&1 | tail -n 3
    rm -rf "$stored"
    mv "$merged" "$stored"
    echo "$t: $(ls "$stored" | wc -l) inputs in tests/fuzz/corpus/$t"
    continue
  fi

  echo "== $t: $seconds s"
  rm -f "$findings"/*
  # The empty input alone runs clean: a report there (a leak of a block that
  # only a thread of the fuzzer holds, when the sanitizer does not know the
  # program's threads) is a fault of the build, which would be filed as a
  # finding of the first input of every run.
  : >"$build/empty-input"
  if ! "$fuzzer" -timeout=5 -rss_limit_mb="$rss" -close_fd_mask=1 "$build/empty-input" \
       >"$build/fuzz-$t-empty.log" 2>&1; then
    found=1
    echo "$t: the empty input alone ends with a report (build-fuzz/fuzz-$t-empty.log):"
    grep -E '^==[0-9]+==ERROR|^SUMMARY' "$build/fuzz-$t-empty.log" || tail -n 5 "$build/fuzz-$t-empty.log"
    continue
  fi
  # Standard output is closed: the readers' reports would slow the run down.
  "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb="$rss" \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" \
    ${FUZZ_ARGS:-} "$work" "$stored" 2>&1 | tee "$build/fuzz-$t.log" |
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE|pulse)|^stat::|^==[0-9]+==ERROR|^SUMMARY|Fuzz check failed|ALARM|rss limit' || true

  for finding in "$findings"/*; do
    [ -f "$finding" ] || continue
    found=1
    name="$(basename "$finding")"
    echo "$t: finding $name, minimising into tests/fuzz/crashes/$t/"
    # Minimising keeps an input that fails the same way; timeouts keep theirs.
    if ! "$fuzzer" -minimize_crash=1 -runs=20000 -timeout=5 -rss_limit_mb="$rss" -close_fd_mask=1 \
         -exact_artifact_path="$crashes/$name" "$finding" >/dev/null 2>&1 ||
       [ ! -f "$crashes/$name" ]; then
      cp "$finding" "$crashes/$name"
    fi
  done
done
exit "$found"
