#!/usr/bin/env bash
# Installs what is missing, builds, and loads the bundled sample product as a launch does.
# Extra arguments go to `zorv-tool product load` (e.g. --json, --url URL, --product N; --help
# lists them and the exit statuses). Everything but the result goes to standard error, so
# `bash scripts/run.sh --json | python3 -m json.tool` reads the result alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_BENCH=OFF >&2
cmake --build build/run --target zorv-tool -j "$(nproc)" >&2
case " $* " in *" --product "*|*" --help "*|*" -h "*) ;; *) set -- --product 70001 "$@" ;; esac
exec build/run/zorv-tool product load "$@"
