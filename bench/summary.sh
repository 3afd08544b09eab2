#!/usr/bin/env bash
# installtrace --summary at scale: N machines' traces made from the Wine
# tests' real traces (bench/fleet_traces.py: varied times, every 50th cut,
# every 500th no trace, each whole one with the report.html a run leaves), then
# summarised; wall time and peak memory (GNU time's maximum resident set size)
# for each N, and how each grows.
#   bench/summary.sh [N...]        default: 100 1000 10000
# INSTALLTRACE names the host installtrace (default: build/host/installtrace,
# built when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 1000 10000)
tool=${INSTALLTRACE:-build/host/installtrace}
if [ -z "${INSTALLTRACE:-}" ]; then
  cmake --preset host >/dev/null
  cmake --build --preset host --target installtrace >/dev/null
fi
work=$(mktemp -d /tmp/installtrace-summary-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '%8s %10s %12s %14s %12s\n' machines seconds "ms/machine" "peak RSS (MB)" "summary (MB)"
for n in "${sizes[@]}"; do
  python3 bench/fleet_traces.py "$n" "$work/fleet-$n" --installtrace "$tool"
  sync
  /usr/bin/time -v "$tool" --summary "$work/fleet-$n" --out "$work/out-$n" >/dev/null 2>"$work/time-$n" || true
  seconds=$(awk -F': ' '/Elapsed/ {n=split($2,a,":"); s=0; for(i=1;i<=n;i++) s=s*60+a[i]; print s}' "$work/time-$n")
  rss=$(awk -F': ' '/Maximum resident/ {print $2}' "$work/time-$n")
  size=$(du -sm "$work/out-$n" | cut -f1)
  awk -v n="$n" -v s="$seconds" -v r="$rss" -v z="$size" \
    'BEGIN {printf "%8d %10.2f %12.3f %14.1f %12d\n", n, s, 1000*s/n, r/1024, z}'
  rm -rf "$work/fleet-$n" "$work/out-$n"
done
