#!/usr/bin/env bash
# Renders an installtrace report.html in headless Chromium as a person would see
# it, and saves the page as a PNG:
#
#   scripts/report_screenshot.sh REPORT.html OUT.png [WIDTH [HEIGHT]]
#
# The size defaults to 1200 x the page's height as estimated from the report
# (Chromium's screenshot is of the window, not the whole page). Installs
# Debian's chromium package when it is missing (needs root for apt-get). The
# browser runs with a new empty profile, no network services of its own, no
# sandbox (it runs as root in CI containers) and no GPU.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 4 ]; then
  echo "usage: $0 REPORT.html OUT.png [WIDTH [HEIGHT]]" >&2
  exit 2
fi
report=$1
out=$2
[ -f "$report" ] || { echo "$0: $report: no such file" >&2; exit 2; }

source "$(dirname "$0")/chromium.sh"

# About the page's height: the header, the warnings, a timeline row per item
# and an item section of some 12 lines each.
items=$(grep -c 'class="item' "$report" || true)
warnings=$(grep -c '^<li' "$report" || true)
width=${3:-1200}
height=${4:-$((900 + 44 * items + 230 * items + 30 * warnings))}

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
absolute_out=$(realpath -m "$out")
"$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --hide-scrollbars --user-data-dir="$profile" \
  --screenshot="$absolute_out" --window-size="$width,$height" \
  "file://$(realpath "$report")" >/dev/null 2>"$profile/chromium.log" || {
    echo "report_screenshot: chromium failed; its log:" >&2
    tail -20 "$profile/chromium.log" >&2
    exit 1
  }
[ -s "$absolute_out" ] || { echo "report_screenshot: no screenshot written" >&2; exit 1; }
echo "report_screenshot: $out (${width}x$height)"
