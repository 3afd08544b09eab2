#!/usr/bin/env bash
# The release zip holds exactly what it should: both builds' four
# executables as staged (signed when signing was on), the sample sysprep
# folder as it is in the tree with the sample's Windows Installer package as
# built and the staged 32-bit installwait.exe, README.md, LICENSE, and SHA256SUMS naming every other file with its
# right hash.
#   check_package.sh ZIP STAGE SOURCE_DIR SAMPLE_MSI
set -euo pipefail
zip=$(realpath "$1") stage=$(realpath "$2") source_dir=$(realpath "$3") sample_msi=$(realpath "$4")
[ -f "$zip" ] || { echo "FAIL: no package $zip (cpack makes it: cmake --workflow --preset release)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

{
  for arch in x86 x64; do
    for exe in installseq installplan installtrace installwait; do echo "$arch/$exe.exe"; done
  done
  (cd "$source_dir/examples" && find sysprep -type f)
  printf '%s\n' sysprep/acme-notes.msi sysprep/installwait.exe
  printf '%s\n' README.md LICENSE SHA256SUMS
} | LC_ALL=C sort >"$work/expected"
unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort >"$work/packed"
diff -u "$work/expected" "$work/packed" >"$work/difference" ||
  fail "the package's files are not the ones listed (- missing, + extra):
$(cat "$work/difference")"

mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
cd "$work/unpacked"
sha256sum --quiet --strict -c SHA256SUMS || fail "SHA256SUMS does not match the files"
sed 's/^[0-9a-f]\{64\}  //' SHA256SUMS | LC_ALL=C sort >"$work/summed"
grep -vx SHA256SUMS "$work/packed" | diff -u - "$work/summed" >"$work/difference" ||
  fail "SHA256SUMS does not name every file of the package, and only them:
$(cat "$work/difference")"

for arch in x86 x64; do
  for exe in installseq installplan installtrace installwait; do
    cmp -s "$arch/$exe.exe" "$stage/$arch/$exe.exe" || fail "$arch/$exe.exe is not the staged one"
  done
done
cmp -s sysprep/installwait.exe "$stage/x86/installwait.exe" || fail "sysprep/installwait.exe is not the staged 32-bit one"
for file in README.md LICENSE; do
  cmp -s "$file" "$source_dir/$file" || fail "$file differs from the tree's"
done
while read -r file; do
  cmp -s "$file" "$source_dir/examples/$file" || fail "$file differs from the tree's"
done < <(cd "$source_dir/examples" && find sysprep -type f)
cmp -s sysprep/acme-notes.msi "$sample_msi" || fail "sysprep/acme-notes.msi is not the one built"
echo "$(basename "$zip"): $(stat -c %s "$zip") bytes, $(wc -l <"$work/packed") files"
exit $status
