#!/usr/bin/env bash
# Builds everything and runs every test: the host tests on the simulated
# Windows, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets over their corpus and for a minute each, then the end-to-end
# tests of both Windows builds under Wine (the two side by side), and last the
# release workflow: both Windows builds again, in folders of their own, checked
# (reproducibility, signing, the package) and packed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

for preset in host host-asan fuzz windows-x86 windows-x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

status=0
for preset in host host-asan fuzz; do
  echo "== tests: $preset"
  ctest --preset "$preset" || status=1
done
echo "== fuzzing: each target for ${INSTALLSEQ_FUZZ_SECONDS:-60} s"
fuzz/run_fuzzers.sh "${INSTALLSEQ_FUZZ_SECONDS:-60}" || status=1
# The two Windows builds' end-to-end tests run side by side: most of their
# time is waiting (minutes of searching for windows that never come, installers
# that sleep), not work. The Wine template prefix they copy is made first, once:
# two makers of one prefix at the same time break it.
tests/wine/make_prefix.sh build/wine-template/pfx
pids=()
for preset in windows-x86 windows-x64; do
  ctest --preset "$preset" -j 3 >"build/$preset/e2e-tests.log" 2>&1 &
  pids+=($!)
done
for i in 0 1; do
  wait "${pids[$i]}" || status=1
done
for preset in windows-x86 windows-x64; do
  echo "== tests: $preset"
  cat "build/$preset/e2e-tests.log"
done
echo "== release: cmake --workflow --preset release"
cmake --workflow --preset release || status=1
exit $status
