#!/usr/bin/env bash
# What installwait costs an item, under Wine, side by side in one run:
#   bench/installwait.sh            build what is needed, measure, print the table
#   bench/installwait.sh --write    the same, and write the table to docs/performance.md
#   BENCH_WAIT_LISTS=2 BENCH_BASELINE_ITEMS=18 bench/installwait.sh
#
# Per item: the next item's command starting, less the end of this item's
# command (the pause is 0): what installseq and installwait add beyond the
# command's own time. Two kinds of command through installwait: one that ends
# at once, one that runs 3 s (installseq's search then overlaps the command:
# the floor is near zero); of each, BENCH_WAIT_LISTS lists (default 2) of 18
# measured items and a last one (a list holds 19), so 36 items. Against the
# same items without installwait (BENCH_BASELINE_ITEMS of each kind, default
# 18, one list: each costs installseq's minute of searching, so the baseline
# takes 36 minutes). And installwait's own CPU time, in a run of its own of
# each kind (the reading of /proc would weigh on the timed runs): every
# installwait process of it, from the host's /proc (bench/proc_cpu.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
write=0
[ "${1:-}" = --write ] && write=1
wait_lists=${BENCH_WAIT_LISTS:-2}
wait_items=18  # and a last item: a list holds 19
baseline_items=${BENCH_BASELINE_ITEMS:-18}
[ "$baseline_items" -le 18 ] || { echo "bench: BENCH_BASELINE_ITEMS is at most 18" >&2; exit 2; }

scripts/setup.sh
echo "bench: building" >&2
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 --target installseq installwait marker >/dev/null
build=build/windows-x86

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
tests/wine/make_prefix.sh build/wine-template/pfx
work=$(mktemp -d /tmp/installseq-bench-wait-XXXXXX)
trap 'WINEPREFIX=$work/pfx wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
tests/wine/copy_prefix.sh build/wine-template/pfx "$work/pfx"
g++ -O2 -Wall -Wextra bench/proc_cpu.cpp -o "$work/proc_cpu"
export WINEPREFIX=$work/pfx
sysprep=$WINEPREFIX/drive_c/sysprep
mkdir -p "$sysprep"
cp $build/installseq.exe $build/installwait.exe $build/helpers/marker.exe "$sysprep/"
printf 'REGEDIT4\r\n\r\n' >"$sysprep/sys_hide.reg"
cp "$sysprep/sys_hide.reg" "$sysprep/arunonce.reg"

# path.ini of COUNT marker items running RUN_MS each, logging to LOG, through
# installwait when WRAP is 1; a last item through installwait ends the list,
# so that the last measured item has a next one and no minute follows it.
write_list() {  # LOG COUNT RUN_MS WRAP
  local log=$1 count=$2 run_ms=$3 wrap=$4 n path
  {
    printf '[OS_Language_Tag]\r\n0409=ENU\r\n[ENUPath]\r\nNum=%d\r\n' $((count + 1))
    for n in $(seq 1 $((count + 1))); do
      path="C:\\sysprep\\marker.exe C:\\sysprep\\$log item$n $run_ms"
      [ $n -gt $count ] && path="C:\\sysprep\\marker.exe C:\\sysprep\\$log last 0"
      [ "$wrap" = 1 ] || [ $n -gt $count ] && path="C:\\sysprep\\installwait.exe $path"
      printf 'Path%d=%s\r\nTitle%d=bench item %d\r\nTime%d=0\r\n' $n "$path" $n $n $n
    done
  } >"$sysprep/path.ini"
}
run() {  # LOG COUNT RUN_MS WRAP
  write_list "$@"
  timeout 7200 wine "$sysprep/installseq.exe"
}
metered_run() {  # LOG COUNT RUN_MS: through installwait, its processes' CPU time into cpu_LOG
  write_list "$1" "$2" "$3" 1
  timeout 7200 "$work/proc_cpu" "$work/cpu_$1" installwait.exe wine "$sysprep/installseq.exe"
}
# Per item: the next start less this end, in ms, one line each, over the logs given.
gaps() {
  local log
  for log in "$@"; do
    awk '{ sub(/\r$/, "") } $2 == "start" { start[++n] = $1 } $2 == "end" { end[n] = $1 }
         END { for (i = 1; i < n; i++) printf "%.1f\n", (start[i + 1] - end[i]) / 1000 }' "$sysprep/$log"
  done
}
# "median worst n" of a column of numbers.
stats() {
  sort -n | awk '{ v[++n] = $1 } END { if (n == 0) { print "nan nan 0"; exit }
    m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2; printf "%.1f %.1f %d\n", m, v[n], n }'
}

load() { awk '{ print $1, $2, $3 }' /proc/loadavg; }
echo "bench: starting ($(date -u +%H:%M:%S) UTC, load $(load))" >&2
wine "$sysprep/marker.exe" 'C:\sysprep\warmup.txt' warmup >/dev/null  # Wine's first start is slower
now_logs=() long_logs=()
for list in $(seq "$wait_lists"); do
  run "wait_now_$list.txt" "$wait_items" 0 1
  run "wait_long_$list.txt" "$wait_items" 3000 1
  now_logs+=("wait_now_$list.txt") long_logs+=("wait_long_$list.txt")
done
metered_run cpu_now.txt "$wait_items" 0
metered_run cpu_long.txt "$wait_items" 3000
[ "$baseline_items" -gt 0 ] && run plain_now.txt "$baseline_items" 0 0
[ "$baseline_items" -gt 0 ] && run plain_long.txt "$baseline_items" 3000 0

read -r wn_med wn_max wn_n < <(gaps "${now_logs[@]}" | stats)
read -r wl_med wl_max wl_n < <(gaps "${long_logs[@]}" | stats)
read -r pn_med pn_max pn_n < <( ([ "$baseline_items" -gt 0 ] && gaps plain_now.txt) | stats)
read -r pl_med pl_max pl_n < <( ([ "$baseline_items" -gt 0 ] && gaps plain_long.txt) | stats)
s() { awk -v v="$1" 'BEGIN { if (v == "nan") print "n/a"; else printf "%.2f", v / 1000 }'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v != "nan" && v / 1000 <= g) ? "met" : "missed" }'; }
# installwait's processes over the two installwait runs: count, CPU ms, per item.
read -r cpu_procs cpu_total cpu_max < <(cat "$work/cpu_cpu_now.txt" "$work/cpu_cpu_long.txt" |
  awk '{ p += $1; t += $2; if ($3 > m) m = $3 } END { printf "%d %d %d\n", p, t, m }')
cpu_item=$(awk -v t="$cpu_total" -v n=$((2 * (wait_items + 1))) 'BEGIN { printf "%.1f", t / n }')

table=$(cat <<EOF
| per item, s beyond the command's own time | through installwait: median / worst | without installwait: median / worst | goal |
| --- | ---: | ---: | --- |
| a command that ends at once (${wn_n} items; ${pn_n} without) | $(s "$wn_med") / $(s "$wn_max") | $(s "$pn_med") / $(s "$pn_max") | <= 1.5 s: $(verdict "$wn_max" 1.5) |
| a command that runs 3 s (${wl_n} items; ${pl_n} without) | $(s "$wl_med") / $(s "$wl_max") | $(s "$pl_med") / $(s "$pl_max") | <= 0.1 s: $(verdict "$wl_max" 0.1) |
| installwait's CPU time (user+system), ms, over a run of each kind: per item (two processes) / in all / most of one process | ${cpu_item} / ${cpu_total} over ${cpu_procs} processes / ${cpu_max} | | |
EOF
)
machine="$(nproc) cores, $(wine --version), $(date -u '+%Y-%m-%d %H:%M UTC'), load at the end $(load)"
echo
echo "$machine"
echo
echo "$table"
rm -rf "$root/build/bench-installwait"
mkdir -p "$root/build/bench-installwait"
cp "$sysprep"/*.txt "$work"/cpu_* "$root/build/bench-installwait/"

# docs/performance.md keeps everything up to its installwait marker line.
if [ $write -eq 1 ]; then
  {
    sed '/^<!-- installwait figures -->$/,$d' "$root/docs/performance.md"
    echo "<!-- installwait figures -->"
    echo
    echo "Measured by \`bench/installwait.sh --write\`: $machine."
    echo
    echo "$table"
  } >"$work/performance.md"
  cp "$work/performance.md" "$root/docs/performance.md"
  echo "bench: wrote docs/performance.md" >&2
fi
