#!/usr/bin/env bash
# Builds an Inno Setup installer with ISCC.exe under Wine, in a prefix of its
# own: a copy of the template prefix (made first when it is not there yet),
# removed afterwards with whatever still runs in it. A compiler that hangs is
# stopped after a time limit and the build fails.
#   iscc.sh ISCC.EXE SCRIPT.iss OUTPUT.exe TEMPLATE_PREFIX SECONDS
set -euo pipefail
iscc=$1 script=$2 output=$3 template=$4 limit=$5
here=$(cd "$(dirname "$0")" && pwd)
wine_scripts=$here/../wine

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Two builds side by side making the template at once would break it: they
# take turns. (The tests' fixture that makes it too runs after the build.)
mkdir -p "$(dirname "$template")"
flock "$template.lock" bash "$wine_scripts/make_prefix.sh" "$template"

work=$(mktemp -d "${TMPDIR:-/tmp}/installseq-iscc-XXXXXX")
cleanup() {
  WINEPREFIX=$work/pfx wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
bash "$wine_scripts/copy_prefix.sh" "$template" "$work/pfx"
export WINEPREFIX=$work/pfx

# Wine's drive Z: is the host's root: Z:\ followed by the path, backslashed.
windows_path() { local path; path=$(realpath -m "$1"); printf 'Z:%s' "${path//\//\\}"; }
out_dir=$(dirname "$output")
out_name=$(basename "$output" .exe)
mkdir -p "$out_dir"
rm -f "$output"
status=0
timeout -k 10 "$limit" wine "$iscc" /Q "/O$(windows_path "$out_dir")" "/F$out_name" \
  "$(windows_path "$script")" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "iscc.sh: ISCC did not finish within $limit s: $script" >&2
  exit 1
fi
if [ "$status" -ne 0 ] || [ ! -f "$output" ]; then
  echo "iscc.sh: ISCC failed (exit code $status): $script" >&2
  rm -f "$output"
  exit 1
fi
