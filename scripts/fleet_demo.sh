#!/usr/bin/env bash
# The demo's run (scripts/demo.sh) on a small fleet: three Wine prefixes with
# three computer names, run side by side, each writing its trace to a folder
# of its own on a "share" the way a lab would (installtrace --out
# \\fileserver\installs\%COMPUTERNAME%), then installtrace --summary over the
# share. The share is build/fleet-demo/share on this machine, reached from
# each prefix as the UNC path \\fileserver\installs (Wine's dosdevices/unc)
# and, for the second machine, as a mapped drive S:.
#   LAB-PC-01  the demo's English list
#   LAB-PC-02  Locale 00000407: the German list (another list version)
#   LAB-PC-03  the English list without the sample's package: item 4 fails (Wine's msiexec
#              ends with exit code 2, file not found)
# Wine takes the computer name from the host's name (wineboot, at the start of
# each prefix's session): each prefix runs in a UTS namespace of its own with
# that name (unshare -u, as root; unshare -r -u otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
build=${BUILD:-build/windows-x86}
if [ -z "${BUILD:-}" ]; then
  cmake --preset windows-x86 >/dev/null
  cmake --build --preset windows-x86 >/dev/null
fi
host=${HOST_BUILD:-build/host}
[ -n "${HOST_BUILD:-}" ] || { cmake --preset host >/dev/null; cmake --build --preset host --target installtrace >/dev/null; }

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
tests/wine/make_prefix.sh build/wine-template/pfx
work=$(mktemp -d /tmp/installseq-fleet-XXXXXX)
share=$PWD/build/fleet-demo/share
rm -rf build/fleet-demo
mkdir -p "$share"
namespace=(unshare -u)
[ "$(id -u)" -eq 0 ] || namespace=(unshare -r -u)
cleanup() {
  for p in "$work"/*/pfx; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# One machine: its prefix, its sysprep, its run into the share.
machine() {
  local name=$1 locale=$2 package=$3 out=$4
  local pfx=$work/$name/pfx
  tests/wine/copy_prefix.sh build/wine-template/pfx "$pfx"
  local sysprep=$pfx/drive_c/sysprep
  mkdir -p "$sysprep/Demo Tools" "$pfx/drive_c/installseq" "$pfx/dosdevices/unc/fileserver"
  cp examples/sysprep/* "$sysprep/"
  cp examples/demo/path.ini "$sysprep/path.ini"
  cp $build/installwait.exe $build/helpers/fake_installer.exe "$sysprep/"
  cp $build/helpers/fake_installer.exe "$sysprep/Demo Tools/"
  [ "$package" = yes ] && wixl -o "$sysprep/acme-notes.msi" examples/packages/acme-notes.wxs
  cp $build/installseq.exe $build/installtrace.exe "$pfx/drive_c/installseq/"
  ln -s "$share" "$pfx/dosdevices/unc/fileserver/installs"
  ln -s "$share" "$pfx/dosdevices/s:"
  WINEPREFIX=$pfx "${namespace[@]}" sh -c '
    hostname "$1" || exit 1
    [ -z "$2" ] || wine reg add "HKU\\.Default\\Control Panel\\International" /v Locale /d "$2" /f >/dev/null
    cd "$WINEPREFIX/drive_c" &&
      timeout 600 wine cmd /c "C:\\installseq\\installtrace.exe --out $3" >"$WINEPREFIX/../run.log" 2>&1
    echo "$1: installtrace ended with exit code $?"
    wineserver -w' sh "$name" "$locale" "$out"
}

machine LAB-PC-01 "" yes '\\fileserver\installs\%COMPUTERNAME%' &
machine LAB-PC-02 00000407 yes 'S:\%COMPUTERNAME%' &
machine LAB-PC-03 "" no '\\fileserver\installs\%COMPUTERNAME%' &
wait
echo
set +e
$host/installtrace --summary "$share" --out build/fleet-demo
code=$?
set -e
echo
echo "installtrace --summary ended with exit code $code; the summary: build/fleet-demo/" \
     "(summary.txt, summary.json, summary.csv, summary.html); the traces: $share/<computer>/"
