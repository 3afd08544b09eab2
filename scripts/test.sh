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
# A Wine test that fails is run once more, in a fresh prefix: a loaded Wine
# prefix now and then stalls for minutes (a run once lost both registry imports
# behind a two-minute wait). The first failure stays in the log, with what the
# prefix still ran when a wait ran out, and is listed again at the end.
tests/wine/make_prefix.sh build/wine-template/pfx
pids=()
for preset in windows-x86 windows-x64; do
  ctest --preset "$preset" -j 3 --repeat until-pass:2 >"build/$preset/e2e-tests.log" 2>&1 &
  pids+=($!)
done
for i in 0 1; do
  wait "${pids[$i]}" || status=1
done
for preset in windows-x86 windows-x64; do
  echo "== tests: $preset"
  cat "build/$preset/e2e-tests.log"
done
for preset in windows-x86 windows-x64; do
  retried=$(grep -E '^ *([0-9]+/[0-9]+ )?Test +#[0-9]+: .*\*\*\*' "build/$preset/e2e-tests.log" |
            sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .*$/\1/' | sort -u || true)
  [ -z "$retried" ] || printf '== %s: tests that failed a first run (each was run once more):\n%s\n' "$preset" "$retried"
done
echo "== release: cmake --workflow --preset release"
cmake --workflow --preset release || status=1
exit $status
