#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a bounded time, about a
# minute and a half in all, over the fixtures, the sample content and the cache's seeds
# as seed corpus. A crash, a leak, a slow input or an allocation over the memory limit fails the
# run; the input is left in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${FUZZ_JOBS:-$(nproc)}
build=build/fuzz

# clang with libFuzzer's runtime (scripts/install-deps.sh installs clang and libclang-rt-14-dev).
for tool in clang clang++; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "fuzz.sh: $tool is not installed; run scripts/install-deps.sh (clang, libclang-rt-14-dev)" >&2
    exit 1
  fi
done
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
  clang++ -fsanitize=fuzzer,address -x c++ - -o /dev/null >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ cannot link a libFuzzer target; install libclang-rt-14-dev (scripts/install-deps.sh)" >&2
  exit 1
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DZORV_FUZZ=ON -DZORV_SANITIZE=ON -DZORV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_instruction_reader fuzz_bundle_reader fuzz_json_records \
  fuzz_cache_records fuzz_cache_folder fuzz_id_tables

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/instructions" "$seeds/bundles" "$seeds/records"
cp instructions/tests/fixtures/*.xml "$seeds/instructions/"
# Sample bundles whole and entry by entry (libFuzzer's mutations of an archive's entries would
# only meet its checksums), the sample images, and every JSON record of the sample content.
python3 - "$seeds" <<'PY'
import pathlib, sys, zipfile
seeds = pathlib.Path(sys.argv[1])
n = 0
for f in sorted(pathlib.Path("samples/content").rglob("*")):
    if not f.is_file():
        continue
    n += 1
    if zipfile.is_zipfile(f):
        (seeds / "bundles" / f"{n}.zip").write_bytes(f.read_bytes())
        with zipfile.ZipFile(f) as z:
            for i, name in enumerate(z.namelist()):
                if not name.endswith("/"):
                    (seeds / "bundles" / f"{n}-{i}").write_bytes(z.read(name))
    elif f.suffix == ".png":
        (seeds / "bundles" / f"{n}.png").write_bytes(f.read_bytes())
    elif f.suffix == ".json":
        (seeds / "records" / f"{n}.json").write_bytes(f.read_bytes())
PY
# A dictionary for the reader target, made from the readers' own one-word literals: each name the
# fixtures use as an element as an open and a close tag, each they use as an attribute as the
# start of one, every other (enum texts, flags) as it stands. The mutations then write the names
# the readers ask for, which they would rarely reach byte by byte.
python3 - "$seeds/reader.dict" <<'PY'
import pathlib, re, sys
sources = [*pathlib.Path("instructions/Loader").glob("*.[ch]*"),
           *pathlib.Path("instructions/Internal").glob("*.[ch]*"),
           pathlib.Path("instructions/BuildingExperienceFactory.cpp")]
words = sorted({m for f in sources for m in re.findall(r'"([A-Za-z][A-Za-z0-9]{2,40})"', f.read_text())})
fixtures = "".join(f.read_text(errors="replace") for f in pathlib.Path("instructions/tests/fixtures").glob("*.xml"))
entries = ['"<?xml version=\\"1.0\\" encoding=\\"utf-8\\"?>"']
for w in words:
    entries.append(f'"{w}"')
    if re.search(rf"<{w}[\s/>]", fixtures):
        entries += [f'"<{w}"', f'"</{w}>"']
    if re.search(rf"\s{w}=\"", fixtures):
        entries.append(f'" {w}=\\""')
pathlib.Path(sys.argv[1]).write_text("\n".join(entries) + "\n")
PY

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
  local target=$1 seconds=$2 corpus=${3:-}
  shift $(($# < 3 ? $# : 3))  # what is left: the target's own options
  local binary
  binary=$(find "$build" -name "$target" -type f -perm -u+x | head -n 1)
  mkdir -p "$build/corpus/$target" "$build/crashes"
  echo "fuzz: $target for ${seconds}s" >&2
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3 \
    -artifact_prefix="$build/crashes/$target-" "$@" "$build/corpus/$target" ${corpus:+"$corpus"}
}
run fuzz_instruction_reader "${FUZZ_SECONDS_INSTRUCTIONS:-25}" "$seeds/instructions" \
  -dict="$seeds/reader.dict"
run fuzz_bundle_reader "${FUZZ_SECONDS_BUNDLES:-25}" "$seeds/bundles"
run fuzz_json_records "${FUZZ_SECONDS_RECORDS:-10}" "$seeds/records"
run fuzz_cache_records "${FUZZ_SECONDS_CACHE:-10}" modelsdk/Cache/fuzz/seeds -dict=modelsdk/Cache/fuzz/cache.dict
run fuzz_cache_folder "${FUZZ_SECONDS_CACHE_FOLDER:-10}" modelsdk/Cache/fuzz/seeds -dict=modelsdk/Cache/fuzz/cache.dict
run fuzz_id_tables "${FUZZ_SECONDS_ID_TABLES:-10}"
