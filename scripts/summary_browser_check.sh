#!/usr/bin/env bash
# installtrace --summary's page with a few thousand machines, in headless
# Chromium: makes N machines' traces (bench/fleet_traces.py, default 2000),
# summarises them, loads summary.html in the browser and checks that it loads,
# that the matrix scrolls to its last machine, and that a click on a heading
# sorts it (by an item's verdict, worst first; by computer name); prints the
# figures. Not part of the test command.
#
#   scripts/summary_browser_check.sh [N]
#
# INSTALLTRACE names the host installtrace (default: build/host/installtrace,
# built when missing). Installs Debian's chromium package when it is missing
# (needs root for apt-get). The browser runs with a new empty profile, no
# sandbox (it runs as root in CI containers) and no GPU.
set -euo pipefail
cd "$(dirname "$0")/.."
machines=${1:-2000}
tool=${INSTALLTRACE:-build/host/installtrace}
if [ -z "${INSTALLTRACE:-}" ]; then
  cmake --preset host >/dev/null
  cmake --build --preset host --target installtrace >/dev/null
fi
source scripts/chromium.sh

work=$(mktemp -d /tmp/installtrace-summary-browser-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 bench/fleet_traces.py "$machines" "$work/fleet" --installtrace "$tool"
code=0
"$tool" --summary "$work/fleet" --out "$work/summary" >/dev/null || code=$?
[ "$code" -le 1 ] || { echo "summary_browser_check: installtrace --summary failed ($code)" >&2; exit 1; }
page=$work/summary/summary.html

# The page as made, with a check appended that runs once it is parsed and
# writes what it found into the page, which --dump-dom then prints.
cp "$page" "$work/checked.html"
cat >>"$work/checked.html" <<'EOF'
<script>
(function(){
var parsed=performance.now(),out=[];
var table=document.getElementById('m'),box=table.parentNode,body=table.tBodies[0],heads=table.tHead.rows[0].cells;
var t0=performance.now(),height=box.scrollHeight,layout=performance.now()-t0;
out.push('rows '+body.rows.length,'columns '+heads.length,'parsed_ms '+parsed.toFixed(0),'layout_ms '+layout.toFixed(0));
// Scrolled to the end, the last machine's row is inside the box.
box.scrollTop=height;
var last=body.rows[body.rows.length-1].getBoundingClientRect(),frame=box.getBoundingClientRect();
out.push('scroll '+(box.scrollTop>0&&last.bottom<=frame.bottom+1&&last.top>=frame.top?'ok':'FAILED')+
         ' (scrollTop '+box.scrollTop+' of '+height+')');
box.scrollTop=0;
// Sorted by the first item: the worst verdict first.
var rank={f:0,s:1,k:2,x:3,R:4,u:5,n:6,r:7,i:8,na:9};
function verdict(row){return rank[row.cells[4].className.split(' ')[1]||'na'];}
t0=performance.now();heads[4].click();var sortItem=performance.now()-t0;
var ordered=true;for(var i=1;i<body.rows.length;i++)if(verdict(body.rows[i])<verdict(body.rows[i-1]))ordered=false;
out.push('sort_item '+(ordered?'ok':'FAILED')+' '+sortItem.toFixed(0)+' ms (first row: '+
         body.rows[0].cells[0].textContent+', '+body.rows[0].cells[4].title+')');
t0=performance.now();heads[0].click();var sortName=performance.now()-t0;
ordered=true;for(i=1;i<body.rows.length;i++)
  if(body.rows[i].cells[0].textContent.toLowerCase()<body.rows[i-1].cells[0].textContent.toLowerCase())ordered=false;
out.push('sort_computer '+(ordered?'ok':'FAILED')+' '+sortName.toFixed(0)+' ms');
var pre=document.createElement('pre');pre.id='check';pre.textContent=out.join('\n');document.body.appendChild(pre);
})();
</script>
EOF

profile=$work/profile
mkdir -p "$profile"
start=$(date +%s.%N)
"$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$profile" --window-size=1400,1000 --virtual-time-budget=10000 \
  --dump-dom "file://$work/checked.html" >"$work/dom.html" 2>"$work/chromium.log" || {
    echo "summary_browser_check: chromium failed; its log:" >&2
    tail -20 "$work/chromium.log" >&2
    exit 1
  }
end=$(date +%s.%N)
result=$(python3 - "$work/dom.html" <<'EOF'
import html, re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
found = re.search(r'<pre id="check">(.*?)</pre>', text, re.S)
print(html.unescape(found.group(1)) if found else "no result: the page's script did not run")
EOF
)
echo "summary.html of $machines machines: $(du -k "$page" | cut -f1) KB; installtrace --summary exit code $code"
echo "$result"
awk -v s="$start" -v e="$end" 'BEGIN {printf "chromium, start to DOM dumped: %.2f s\n", e - s}'
if grep -q FAILED <<<"$result" || ! grep -q '^rows ' <<<"$result"; then exit 1; fi
