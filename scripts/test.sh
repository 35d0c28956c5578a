#!/usr/bin/env bash
# Runs the source checks, then builds the project twice (Release with -Werror; ASan+UBSan) and
# runs ctest on both, then the disk cache's tests under ThreadSanitizer and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# Source checks first (seconds): g++ 12 coroutine constructs, include layering; then their tests.
python3 scripts/checks/coroutines.py
python3 scripts/checks/layers.py
python3 -m unittest discover -s scripts/checks/tests -p 'test_*.py'

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_WERROR=ON >/dev/null
# The GL probe before the rest: a surfaceless context clears and reads back a 4x4 target, so a
# missing driver fails here with its reason (the GL tests themselves skip without a device).
cmake --build build/release -j "$jobs" --target gl_probe
./build/release/gl_probe
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure --timeout 300

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_WERROR=ON -DZORV_SANITIZE=ON -DZORV_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# LeakSanitizer's exit-time check stops every thread from a tracer thread, which now and then
# crashes on its own ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error"; a
# known fault of the runtime, not a leak report). Only when a run failed with that signature are
# its failed tests run once more, and they must pass then.
log=build/asan/ctest.log
if ! ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600 2>&1 | tee "$log"; then
  if grep -q "Tracer caught signal" "$log" && grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
    echo "test.sh: LeakSanitizer's tracer crashed; running the failed tests once more" >&2
    ctest --test-dir build/asan --rerun-failed --output-on-failure --timeout 600
  else
    exit 1
  fi
fi
unset ASAN_OPTIONS UBSAN_OPTIONS

# ThreadSanitizer over the disk cache's tests: the cache's own thread (loads, saves, eviction)
# against the threads of its callers; and over the engine core's and the logging's tests (the log
# handler and the logger replaced while other threads log). Only those programs are built so.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_WERROR=ON -DZORV_TSAN=ON \
  -DZORV_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target modelsdk_Cache_tests engine_core_tests modelsdk_Logging_tests
TSAN_OPTIONS=halt_on_error=1 ./build/tsan/modelsdk_Cache_tests
TSAN_OPTIONS=halt_on_error=1 ./build/tsan/engine_core_tests
TSAN_OPTIONS=halt_on_error=1 ./build/tsan/modelsdk_Logging_tests

# The libFuzzer targets (clang), a bounded run over the fixtures as seed corpus.
bash scripts/fuzz.sh
