#!/usr/bin/env bash
# Installs what is missing, builds, and loads the bundled sample product as a launch does.
# Extra arguments go to `zorv-tool product load` (e.g. --json, --url URL, --product N).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_BENCH=OFF >/dev/null
cmake --build build/run --target zorv-tool -j "$(nproc)"
case " $* " in *" --product "*) ;; *) set -- --product 70001 "$@" ;; esac
exec build/run/zorv-tool product load "$@"
