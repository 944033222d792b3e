#!/usr/bin/env bash
# Runs the benchmark suite: bench/run.sh [BUILD_DIR]  (default: build)
# Needs lua5.4, python3, tclsh and gcc (`bash scripts/setup --bench`).
# RUNS=n sets the timed runs per command (default 5); ONLY=B1,B6 picks benchmarks;
# CALLGRIND=no leaves out the instruction counts (yes/auto: counted when valgrind is there).
# It prints the table for bench/README.md, dated, with the machine and its load.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
[ -x "$build/qlumen" ] || { echo "bench: $build/qlumen not built" >&2; exit 1; }
for tool in lua5.4 python3 tclsh gcc; do
  command -v "$tool" >/dev/null || { echo "bench: $tool missing (bash scripts/setup --bench)" >&2; exit 1; }
done
cmake --build "$build" --target bench_frame_blits >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/qlumen-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The C peers, at the optimisation level of our own build.
gcc -O2 -o "$work/copy" "$here/peers/copy.c"
gcc -O2 -o "$work/mcopy" "$here/peers/mcopy.c"
gcc -O2 -o "$work/peak_rss" "$here/peak_rss.c"

python3 "$here/harness.py" --qlumen "$build/qlumen" --headless-program "$build/qlumen-headless" \
  --blits "$build/bench/bench_frame_blits" --peak-rss "$work/peak_rss" \
  --work "$work" --runs "${RUNS:-5}" --only "${ONLY:-}" --callgrind "${CALLGRIND:-auto}"

# The browser build beside the native one, when it is built and chromium and
# puppeteer-core are there (make web).
web="$(dirname "$build")/build-web"
if [ -f "$web/qlumen-web.wasm" ] && [ -x /usr/bin/chromium ] && [ -d "$here/../tests/web/node_modules/puppeteer-core" ]; then
  echo
  echo "The browser build (B1 whole run, B7 and B9 per operation):"
  python3 "$here/web_bench.py" "$build/qlumen" "$web" --runs "${RUNS:-5}"
fi
