#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh              Release build in build/
#   scripts/test.sh --sanitize   Debug build with AddressSanitizer and UBSan in build-asan/
# Extra arguments after the options go to ctest (for example -R Serializer).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
if [ "${EMBERHOLLOW_SANITIZE:-0}" = "1" ]; then sanitize=1; fi
ctest_args=()
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) ctest_args+=("$arg") ;;
  esac
done

scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$sanitize" = "1" ]; then
  build=build-asan
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DEMBERHOLLOW_SANITIZE=ON -DEMBERHOLLOW_BENCH=OFF >/dev/null
  # LeakSanitizer checks every test process at its end (each test is a
  # process of its own) and fails the test on a leak.  The suppressions
  # cover only what system libraries (graphics driver, fonts) keep for the
  # life of the process, never our own code.
  # The sanitizer runtime guesses the bounds of a library's thread-local
  # block from a header that the C library no longer writes, so now and
  # then the leak check reads far outside it and ends in a fault of its own
  # ("Tracer caught signal 11", the GL driver's blocks).  Without that guess
  # the blocks are still scanned: they are reached through the thread's
  # table of them, as any other allocation.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/LeakSuppressions.txt:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
else
  build=build
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$jobs"

export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export EMBERHOLLOW_REPORT_ANSWER="${EMBERHOLLOW_REPORT_ANSWER:-ignore}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" ${ctest_args[@]+"${ctest_args[@]}"}
