#!/usr/bin/env bash
# Builds the 32-bit installseq.exe, installwait.exe and installtrace.exe and
# runs the demo's install list (examples/demo/path.ini: the sample's real
# package through installwait, after three items of the project's stand-in
# for a setup launcher) with the sample C:\sysprep of examples/, under
# installtrace, under Wine, then prints installtrace's report: what each item
# did, in order, with times. The trace and the reports are kept in build/demo/.
#   scripts/demo.sh [LOCALE]    e.g. 00000407 for the German list
set -euo pipefail
cd "$(dirname "$0")/.."
locale=${1:-}
scripts/setup.sh

cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 >/dev/null
build=build/windows-x86

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
tests/wine/make_prefix.sh build/wine-template/pfx
work=$(mktemp -d /tmp/installseq-demo-XXXXXX)
trap 'WINEPREFIX=$work/pfx wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
tests/wine/copy_prefix.sh build/wine-template/pfx "$work/pfx"
export WINEPREFIX=$work/pfx

sysprep=$WINEPREFIX/drive_c/sysprep
mkdir -p "$sysprep/Demo Tools"
cp examples/sysprep/* "$sysprep/"
cp examples/demo/path.ini "$sysprep/"
cp $build/installwait.exe $build/helpers/fake_installer.exe "$sysprep/"
cp $build/helpers/fake_installer.exe "$sysprep/Demo Tools/"

# The sample's real Windows Installer package, built from its source.
wixl -o "$sysprep/acme-notes.msi" examples/packages/acme-notes.wxs
if [ -n "$locale" ]; then
  wine reg add 'HKU\.Default\Control Panel\International' /v Locale /d "$locale" /f >/dev/null
fi

# installseq and installtrace side by side, as on a machine being prepared;
# started from C:\, the folder installseq's items inherit.
mkdir -p "$WINEPREFIX/drive_c/installseq"
cp $build/installseq.exe $build/installtrace.exe "$WINEPREFIX/drive_c/installseq/"
echo "installseq.exe ($(stat -c %s $build/installseq.exe) bytes) run by installtrace.exe" \
     "($(stat -c %s $build/installtrace.exe) bytes), installwait.exe ($(stat -c %s $build/installwait.exe)" \
     "bytes), the demo's list with the sample C:\\sysprep from examples/, Locale ${locale:-not set}"
echo
set +e
(cd "$WINEPREFIX/drive_c" && timeout 600 wine 'C:\installseq\installtrace.exe' --out 'C:\trace')
code=$?
set -e
wineserver -w
rm -rf build/demo
[ -d "$WINEPREFIX/drive_c/trace" ] && cp -r "$WINEPREFIX/drive_c/trace" build/demo
echo
echo "installtrace ended with exit code $code; the trace and the reports: build/demo/" \
     "(trace.jsonl, report.txt, report.json, report.html)"
