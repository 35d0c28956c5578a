#!/usr/bin/env bash
# Runs the source checks, then builds the project twice (Release with -Werror; ASan+UBSan) and
# runs ctest on both, then the disk cache's, the engine core's and the logging's tests under
# ThreadSanitizer, and the fuzz targets.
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
# intercept_tls_get_addr=0: g++ 12's runtime records each dynamic TLS block it sees through
# __tls_get_addr (the GL driver's and LLVM's, dlopen'ed), and for a block that starts 16 bytes into
# a page it takes the 16 bytes before it for a glibc header of the block's start and size. In its
# own heap those bytes are the previous chunk's header, so the exit-time leak check scanned a range
# from a small number (a stack id) and its tracer died on it ("Tracer caught signal 11: addr=0x2c38",
# in ScanRangeForPointers), on machines where the driver's allocations fall so. Without the
# interception those blocks are still found as heap chunks through the thread's DTV; the leak
# check reports the same.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Should the tracer still crash on its own ("Tracer caught signal 11", "LeakSanitizer has
# encountered a fatal error"; a fault of the runtime, not a leak report), only a run that failed
# with that signature has its failed tests run once more, and they must pass then.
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
