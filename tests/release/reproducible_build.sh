#!/usr/bin/env bash
# Builds the 32-bit Windows executables twice, from two copies of the source
# tree at different paths, on different (pretended) dates, and requires the
# two builds to be byte-identical: no link time stamp, no path, no date.
#   reproducible_build.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d /tmp/installseq-reproducible-XXXXXX)
trap 'rm -rf "$work"' EXIT
executables=(installseq installplan installtrace installwait)

# build COPY EPOCH: a fresh copy of the tree (without its builds), built with
# the windows-x86 preset; SOURCE_DATE_EPOCH is what the compiler's __DATE__
# and __TIME__ read.
build() {
  local copy=$1 epoch=$2
  mkdir -p "$copy"
  tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
  # The tools scripts/setup.sh puts into the tree (configuring looks for them)
  # are not builds: the copy uses the original's.
  mkdir -p "$copy/build"
  ln -s "$source_dir/build/tools" "$copy/build/tools"
  (cd "$copy" &&
   SOURCE_DATE_EPOCH=$epoch cmake --preset windows-x86 >"$work/configure.log" 2>&1 &&
   SOURCE_DATE_EPOCH=$epoch cmake --build --preset windows-x86 --target "${executables[@]}" \
     >"$work/build.log" 2>&1) || { cat "$work/configure.log" "$work/build.log"; exit 1; }
}

started=$SECONDS
build "$work/a" 1000000000
build "$work/second/copy/of/the/tree" 1700000000
status=0
for exe in "${executables[@]}"; do
  first=$work/a/build/windows-x86/$exe.exe
  second=$work/second/copy/of/the/tree/build/windows-x86/$exe.exe
  echo "$exe.exe  $(sha256sum <"$first" | cut -d' ' -f1)  $(sha256sum <"$second" | cut -d' ' -f1)"
  if ! cmp -s "$first" "$second"; then
    echo "FAIL: $exe.exe differs between the two builds; first differing bytes (offset, octal):"
    cmp -l "$first" "$second" | head -5
    status=1
  fi
done
echo "two builds in $((SECONDS - started)) s"
exit $status
