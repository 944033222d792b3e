#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 60), seeded from the test fixtures.
# With FUZZ_RUNS=N each target instead runs N inputs from a fixed random seed,
# the same inputs every time: the bounded run that CI makes.
# Crashing inputs are left in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build="$PWD/build-fuzz"
CC=clang CXX=clang++ cmake -S . -B $build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQLUMEN_FUZZ=ON -DQLUMEN_DESKTOP=OFF >/dev/null
cmake --build $build -j "$(nproc)" --target fuzz_script fuzz_picture fuzz_midi fuzz_analysis
rm -rf $build/corpus
mkdir -p $build/corpus/script $build/corpus/picture $build/corpus/midi $build/corpus/analysis $build/crashes
cp tests/scripts/*/*.qsf $build/corpus/script/ 2>/dev/null || true
find tests/fixtures/pictures -path '*/bmp' -prune -o -type f ! -name '*.py' -exec cp {} $build/corpus/picture/ \;
# The bitmap reader's fixtures, under names of their own.
for f in tests/fixtures/pictures/bmp/*.bmp; do cp "$f" "$build/corpus/picture/bmp_${f##*/}"; done
python3 fuzz/make_seeds.py $build/corpus/picture
cp tests/fixtures/sound/*.mid tests/fixtures/sound/*.rmi $build/corpus/midi/
# A crowded piece: 20 000 notes at one moment. (The piece over the event
# bound is tested in the safety tests; at 600 KB it would slow every run of
# this target to a few inputs a second.)
python3 tests/fixtures/sound/make_midi.py chord 20000 $build/corpus/midi/chord.mid
cp examples/*.qsf examples/*/*.qsf $build/corpus/analysis/ 2>/dev/null || true
python3 fuzz/make_analysis_seeds.py $build/corpus/analysis
if [ -n "${FUZZ_RUNS:-}" ]; then
  limit=(-runs="$FUZZ_RUNS" -seed=1)
else
  limit=(-max_total_time="$seconds")
fi
status=0
for t in script picture midi analysis; do
  echo "fuzz_$t: ${limit[*]}"
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" $build/fuzz/fuzz_$t "${limit[@]}" \
    -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3 -artifact_prefix=$build/crashes/ \
    $build/corpus/$t || status=1
done
exit $status
