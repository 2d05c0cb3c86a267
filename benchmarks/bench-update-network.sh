#!/usr/bin/env bash
# Updates over a network with round trips: 200 feeds of 50 items spread over
# six loopback addresses (127.0.0.1 to 127.0.0.6, one server each, every
# answer delayed by 100 ms, connections kept alive; delayed_feeds.py).
# vantrel-cli update --all beside newsboat -x reload with reload-threads 6,
# each twice: a first update into a fresh data folder, then a second one in
# which every answer is 304. The floor is the least time any client with the
# same limits could take: the larger of feeds x delay / transfers (6) and
# the busiest address's feeds x delay / transfers per address (2). Prints
# seconds and peak memory of each run (medians of RUNS rounds, 3 unless
# told) and the ratios against the goals. Run
# through benchmarks/run, or alone (it then builds vantrel-cli in
# build-bench). Installs newsboat with apt-get when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/build.sh
bench_build vantrel-cli
cli="$build/vantrel-cli"
feeds=200
items=50
hosts=6
delay=0.1
transfers=6
per_host=2

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www" "$work/data" "$work/nb"

python3 benchmarks/delayed_feeds.py "$work/www" "$delay" "$hosts" >"$work/port" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^port ' "$work/port" 2>/dev/null && break
  sleep 0.1
done
port="$(awk '/^port / {print $2}' "$work/port")"
[ -n "$port" ] || { echo "the feed server did not start: $(cat "$work/server.log")" >&2; exit 1; }

# The feeds, round robin over the addresses; the feed list of the data
# folder and newsboat's urls file.
python3 - "$work" "$port" "$feeds" "$items" "$hosts" <<'PY'
import sys
work, port, feeds, items, hosts = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
text = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
        "incididunt ut labore et dolore magna aliqua. ") * 9
lines = ["[基准"]
urls = []
for f in range(feeds):
    base = f"http://127.0.0.{1 + f % hosts}:{port}"
    out = [f'<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0"><channel>'
           f'<title>Feed {f}</title><link>{base}/</link><description>Feed {f}</description>\n']
    for i in range(items):
        day = 1 + i % 28
        out.append(f'<item><title>Feed {f} item {i}</title>'
                   f'<link>{base}/articles/{f}/{i}.html</link>'
                   f'<guid>{base}/articles/{f}/{i}.html</guid>'
                   f'<pubDate>Mon, {day:02d} Jan 2024 {i % 24:02d}:00:00 GMT</pubDate>'
                   f'<description>&lt;p&gt;{text}&lt;/p&gt;</description></item>\n')
    out.append('</channel></rss>\n')
    with open(f"{work}/www/feed{f}.xml", "w", encoding="utf-8") as fh:
        fh.write("".join(out))
    url = f"{base}/feed{f}.xml"
    urls.append(url)
    lines += ["A" + url, f"B{f + 1}.xml", f"EFeed {f}"]
with open(f"{work}/data/feedlist.lst", "wb") as fh:
    fh.write(b"\xff\xfe" + "".join(l + "\r\n" for l in lines).encode("utf-16-le"))
with open(f"{work}/nb/urls", "w") as fh:
    fh.write("\n".join(urls) + "\n")
with open(f"{work}/nb/config", "w") as fh:
    fh.write("reload-threads 6\n")
PY

# Runs a command under /usr/bin/time; prints "seconds peak-kB exit-code".
measure() {
  local log="$work/time.log" rc=0
  /usr/bin/time -v -o "$log" "$@" >"$work/out.json" 2>"$work/stderr.log" || rc=$?
  local wall kb
  wall="$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")"
  kb="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")"
  python3 -c "import sys; p=sys.argv[1].split(':'); s=sum(float(x)*60**i for i,x in enumerate(reversed(p))); print(f'{s:.3f} {sys.argv[2]} {sys.argv[3]}')" "$wall" "$kb" "$rc"
}

source benchmarks/update-rounds.sh
cp -r "$work/data" "$work/data0"
cold_updated=$feeds
warm_unchanged=$feeds
for ((round = 0; round < runs; round++)); do
  rm -rf "$work/data"
  cp -r "$work/data0" "$work/data"
  add v_cold "$cli" --data-dir "$work/data" update --all
  n="$(grep -o '"state":"updated"' "$work/out.json" | wc -l)"
  ((n >= cold_updated)) || cold_updated=$n
  add v_warm "$cli" --data-dir "$work/data" update --all
  n="$(grep -o '"state":"not-modified"' "$work/out.json" | wc -l)"
  ((n >= warm_unchanged)) || warm_unchanged=$n
  add_newsboat
done
take_medians

floor="$(python3 -c "import math; f,h,d,t,p=$feeds,$hosts,$delay,$transfers,$per_host; print(max(f*d/t, math.ceil(f/h)*d/p))")"
echo "$feeds feeds of $items items on $hosts addresses, $delay s an answer; floor $floor s"
echo "medians of $runs rounds"
echo "vantrel: $cold_updated feeds updated in the first run, $warm_unchanged not modified in the second"
row() {  # name seconds kB exit-code
  python3 -c "import sys; n,s,k,rc,fl=sys.argv[1:]; s=float(s); print(f'{n:<24} {s:7.3f} s {s/float(fl):6.2f}x floor {int(k)/1024:7.1f} MB  exit {rc}')" "$@" "$floor"
}
row "vantrel first update" "$v_cold" "$v_cold_kb" "$v_cold_rc"
row "vantrel second update" "$v_warm" "$v_warm_kb" "$v_warm_rc"
if ((newsboat_ok)); then
  row "newsboat first reload" "$n_cold" "$n_cold_kb" "$n_cold_rc"
  row "newsboat second reload" "$n_warm" "$n_warm_kb" "$n_warm_rc"
fi

target() {  # name measured goal (measured <= goal passes)
  python3 -c "import sys; n,m,g=sys.argv[1],float(sys.argv[2]),float(sys.argv[3]); print(f'target {n}: {m:.3f} (goal {g:.2f}) ' + ('PASS' if m <= g else 'FAIL'))" "$@"
}
if [ "$v_cold_rc" = 0 ] && [ "$v_warm_rc" = 0 ] && [ "$cold_updated" = "$feeds" ]; then
  target network-first-floor-ratio "$(python3 -c "print($v_cold / $floor)")" 1.5
  target network-second-floor-ratio "$(python3 -c "print($v_warm / $floor)")" 1.2
  target network-second-feeds-parsed "$((feeds - warm_unchanged))" 0
else
  for t in network-first-floor-ratio network-second-floor-ratio network-second-feeds-parsed; do
    echo "target $t: none FAIL (vantrel-cli update exit $v_cold_rc, $v_warm_rc; $cold_updated updated)"
  done
fi
if ((newsboat_ok)) && [ "$v_cold_rc" = 0 ]; then
  target network-first-time-ratio "$(python3 -c "print($v_cold / $n_cold)")" 0.5
  target network-first-memory-ratio "$(python3 -c "print($v_cold_kb / $n_cold_kb)")" 0.5
else
  [ -n "$reason" ] || reason="vantrel-cli update failed (exit $v_cold_rc)"
  for t in network-first-time-ratio network-first-memory-ratio; do
    echo "target $t: none (goal 0.50) FAIL ($reason)"
  done
fi
