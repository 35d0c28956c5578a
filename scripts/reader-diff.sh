#!/usr/bin/env bash
# Reads the same model files with the readers of two commits and reports every file whose
# outcome differs: what the building instructions' read gives (their dump and the reader's log,
# or the error and its message) or the model reader's; files read alike whose flow analysis (as
# a load runs it) differs are counted apart. For work on the readers that must keep their
# behaviour, such as speed work: what differs is a change of behaviour to explain or mend.
#
#   scripts/reader-diff.sh BASE [HEAD]              (HEAD by default; commits, not the work tree)
#   BASE_PATCH=FILE scripts/reader-diff.sh BASE     (FILE applied to BASE's tree first)
#
# Deliberate changes since BASE go into BASE_PATCH, so that only the others show:
# instructions/tests/reader-diff/before-speed-work.patch holds the three reader changes made since
# 17c56ff, the readers before the speed work (a brick whose uuid is its refID's text is a
# duplicate; a number too small even for a double reads as zero, not infinity; the JSON dump
# names the steps of later instructions). The build order was mended
# since as well (what a dependency's successor holds, a group's or a choice's instructions,
# comes after what its predecessor holds), so against 17c56ff a few edited flows with choices
# differ in their levels.
#
# ROUNDS (default 5) rounds of edited files (instructions/tests/reader-diff/mutate.py) of the
# test fixtures, the sample products' models and generated files of 300 to 40,000 bricks (the
# reader benches' files), and of random flow graphs over twelve instructions, after one round
# over those files unedited. JOBS (default: the
# processors) bounds the builds and the reads. Each commit is unpacked (git archive) and its
# reader built in build/reader-diff/<commit>; the files that differ are copied to
# build/reader-diff/differ and listed in reads.txt (with the first line of each read) and
# flows.txt. Exits 1 when one differs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[ $# -ge 1 ] || { echo "usage: scripts/reader-diff.sh BASE [HEAD]" >&2; exit 2; }
rounds=${ROUNDS:-5}
jobs=${JOBS:-$(nproc)}
work=$root/build/reader-diff
mkdir -p "$work"

# One reader per commit: the commit's tree with the driver added as a program of its own.
build_side() {
  local commit dir patch=${2:-}
  commit=$(git rev-parse --verify "$1^{commit}")
  dir=$work/${commit:0:12}
  [ -z "$patch" ] || dir=$dir-$(sha1sum < "$patch" | cut -c1-8)
  if [ ! -f "$dir/src/CMakeLists.txt.orig" ]; then
    rm -rf "$dir"
    mkdir -p "$dir/src"
    git archive "$commit" | tar -x -C "$dir/src"
    # Applied as outside any repository (inside one, git takes the paths from its top).
    [ -z "$patch" ] || (cd "$dir/src" && GIT_DIR=/nonexistent git apply -p1 "$patch")
    cp "$dir/src/CMakeLists.txt" "$dir/src/CMakeLists.txt.orig"
  fi
  # The driver of this tree, as a program of the commit's tree of its own name (a commit may build
  # its own copy as reader_diff_driver); written again only when it moved, so that the build is
  # not configured again for nothing; built every time, as it may have changed.
  local lists
  lists=$(cat "$dir/src/CMakeLists.txt.orig"
    printf '\nadd_executable(reader_diff_run %s)\ntarget_link_libraries(reader_diff_run PRIVATE instructions)\n' \
      "$root/instructions/tests/reader-diff/driver.cpp")
  [ "$lists" = "$(cat "$dir/src/CMakeLists.txt")" ] || printf '%s\n' "$lists" > "$dir/src/CMakeLists.txt"
  if [ ! -f "$dir/build/build.ninja" ]; then
    CCACHE_BASEDIR="$dir" cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZORV_BUILD_BENCH=OFF > "$dir/cmake.log" 2>&1 || { cat "$dir/cmake.log" >&2; rm -rf "$dir/build"; exit 1; }
  fi
  CCACHE_BASEDIR="$dir" cmake --build "$dir/build" -j "$jobs" --target reader_diff_run > "$dir/build.log" 2>&1 ||
    { tail -40 "$dir/build.log" >&2; exit 1; }
  echo "$dir/build/reader_diff_run"
}
patch=${BASE_PATCH:-}
[ -z "$patch" ] || patch=$(realpath "$patch")
base=$(build_side "$1" "$patch")
head=$(build_side "${2:-HEAD}")

seeds=$work/seeds
rm -rf "$seeds" "$work/differ" "$work/round"
mkdir -p "$seeds" "$work/differ"
cp instructions/tests/fixtures/*.xml samples/content/products/*/models/*.kordl "$seeds/"
for kind in v7 v9 v9u; do
  for bricks in 300 1000 5000 40000; do
    "$head" --generate "$kind" "$bricks" "$seeds/generated-$kind-$bricks.xml"
  done
done
"$head" --generate flows 60 "$seeds/generated-flows.xml"

# Both readers over the files of one folder, in JOBS parts; prints how many files there were, read
# and differ.
compare() {
  local folder=$1 parts=$work/parts
  rm -rf "$parts"
  mkdir -p "$parts"
  # In a fixed shuffled order, so that the large files spread over the parts.
  find "$folder" -type f | sort | shuf --random-source=<(yes) > "$parts/all"
  split -n "l/$jobs" "$parts/all" "$parts/list."
  for list in "$parts"/list.*; do
    ("$base" < "$list" > "$list.base" 2>/dev/null; "$head" < "$list" > "$list.head" 2>/dev/null) &
  done
  wait
  cat "$parts"/list.*.base > "$parts/base"
  cat "$parts"/list.*.head > "$parts/head"
  # A driver that stopped early (a crash) leaves lines out.
  for side in base head; do
    if [ "$(wc -l < "$parts/$side")" -ne "$(wc -l < "$parts/all")" ]; then
      echo "reader-diff: the $side driver did not read every file of $folder" >&2
      exit 1
    fi
  done
  paste "$parts/base" "$parts/head" > "$parts/both"
  awk -F'\t' '$2 != $7 || $3 != $8 { print $1 "\t" $5 "\t" $10 }' "$parts/both" > "$parts/reads"
  awk -F'\t' '$2 == $7 && $3 == $8 && $4 != $9 { print $1 }' "$parts/both" > "$parts/flows"
  cat "$parts/reads" >> "$work/differ/reads.txt"
  cat "$parts/flows" >> "$work/differ/flows.txt"
  { cut -f1 "$parts/reads"; cat "$parts/flows"; } | while read -r f; do cp "$f" "$work/differ/"; done
  echo "$(wc -l < "$parts/all") files, $(cut -f5 "$parts/head" | grep -c '^ok' || true) read," \
    "$(wc -l < "$parts/reads") differ in the reads, $(wc -l < "$parts/flows") in the flow analysis only"
}

failed=0
note() { echo "$1"; case $1 in *" 0 differ in the reads, 0 in the flow analysis only") ;; *) failed=1 ;; esac; }
note "unedited: $(compare "$seeds")"
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/round"
  mkdir -p "$work/round"
  pids=()
  for f in "$seeds"/*; do
    size=$(stat -c %s "$f")
    count=2000
    [ "$size" -gt 100000 ] && count=200
    [ "$size" -gt 1000000 ] && count=40
    [ "$size" -gt 10000000 ] && count=3
    python3 instructions/tests/reader-diff/mutate.py "$f" "$work/round" "$count" "$round" &
    pids+=($!)
  done
  python3 instructions/tests/reader-diff/mutate.py --flows "$seeds/generated-flows.xml" "$work/round" 4000 "$round" &
  pids+=($!)
  for pid in "${pids[@]}"; do
    wait "$pid" || { echo "reader-diff: the edits of round $round failed" >&2; exit 1; }
  done
  note "round $round: $(compare "$work/round")"
  rm -rf "$work/round"
done
if [ "$failed" -ne 0 ]; then
  echo "differing files in $work/differ (reads.txt: file and the first line of each read; flows.txt:" \
    "files read alike whose flow analysis differs); see one with: reader_diff_run -v <<< FILE"
  exit 1
fi
