#!/usr/bin/env bash
# vantrel-cli update --all beside newsboat -x reload on the same 200 feeds of
# 50 items each, served from 127.0.0.1: a first update into a fresh data
# folder (every item new) and a second one (nothing new). Prints seconds,
# feeds per second and peak memory of each (medians of RUNS rounds, 3 unless
# told), and the ratios against the goals.
# Run through benchmarks/run, or alone (it then builds vantrel-cli in
# build-bench). Installs newsboat with apt-get when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/build.sh
bench_build vantrel-cli
cli="$build/vantrel-cli"
feeds=200
items=50

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The feeds, the feed list of the data folder and newsboat's urls file.
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/www" "$work/data" "$work/nb"
python3 - "$work" "$port" "$feeds" "$items" <<'EOF'
import sys
work, port, feeds, items = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
base = f"http://127.0.0.1:{port}"
text = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
        "incididunt ut labore et dolore magna aliqua. ") * 9
lines = ["[基准"]
urls = []
for f in range(feeds):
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
    fh.write("reload-threads 1\n")
EOF
bytes="$(cat "$work"/www/*.xml | wc -c)"

(cd "$work/www" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server_pid=$!
for _ in $(seq 100); do
  curl -sf "http://127.0.0.1:$port/feed0.xml" -o /dev/null && break
  sleep 0.1
done

# Runs a command under /usr/bin/time; prints "seconds peak-kB exit-code".
measure() {
  local log="$work/time.log" rc=0
  /usr/bin/time -v -o "$log" "$@" >/dev/null 2>"$work/stderr.log" || rc=$?
  local wall kb
  wall="$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")"
  kb="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")"
  python3 -c "import sys; p=sys.argv[1].split(':'); s=sum(float(x)*60**i for i,x in enumerate(reversed(p))); print(f'{s:.3f} {sys.argv[2]} {sys.argv[3]}')" "$wall" "$kb" "$rc"
}

source benchmarks/update-rounds.sh
cp -r "$work/data" "$work/data0"
for ((round = 0; round < runs; round++)); do
  rm -rf "$work/data"
  cp -r "$work/data0" "$work/data"
  add v_cold "$cli" --data-dir "$work/data" update --all
  add v_warm "$cli" --data-dir "$work/data" update --all
  add_newsboat
done
take_medians
stored="$(sqlite3 "$work/data/RSSBASE.dbs" 'SELECT count(*) FROM records' 2>/dev/null || echo '?')"

echo "$feeds feeds of $items items, $((bytes / 1024)) KB in all, from 127.0.0.1; $stored items stored"
echo "medians of $runs rounds"
row() {  # name seconds kB exit-code
  python3 -c "import sys; n,s,k,rc,f=sys.argv[1:]; s=float(s); print(f'{n:<24} {s:7.3f} s {int(f)/s if s else 0:9.1f} feeds/s {int(k)/1024:7.1f} MB  exit {rc}')" "$@" "$feeds"
}
row "vantrel first update" "$v_cold" "$v_cold_kb" "$v_cold_rc"
row "vantrel second update" "$v_warm" "$v_warm_kb" "$v_warm_rc"
if ((newsboat_ok)); then
  row "newsboat first reload" "$n_cold" "$n_cold_kb" "$n_cold_rc"
  row "newsboat second reload" "$n_warm" "$n_warm_kb" "$n_warm_rc"
fi

# One line per target.
target() {  # name measured goal (both ratios: measured <= goal passes)
  python3 -c "import sys; n,m,g=sys.argv[1],float(sys.argv[2]),float(sys.argv[3]); print(f'target {n}: {m:.3f} (goal {g:.2f}) ' + ('PASS' if m <= g else 'FAIL'))" "$@"
}
if ((newsboat_ok)) && [ "$v_cold_rc" = 0 ] && [ "$v_warm_rc" = 0 ]; then
  target update-first-time-ratio "$(python3 -c "print($v_cold / $n_cold)")" 0.25
  target update-second-time-ratio "$(python3 -c "print($v_warm / $n_warm)")" 0.25
  target update-first-memory-ratio "$(python3 -c "print($v_cold_kb / $n_cold_kb)")" 0.5
  target update-second-memory-ratio "$(python3 -c "print($v_warm_kb / $n_warm_kb)")" 0.5
else
  [ -n "$reason" ] || reason="vantrel-cli update failed (exit $v_cold_rc, $v_warm_rc)"
  for t in update-first-time-ratio update-second-time-ratio update-first-memory-ratio \
    update-second-memory-ratio; do
    echo "target $t: none (goal $([[ $t == *memory* ]] && echo 0.50 || echo 0.25)) FAIL ($reason)"
  done
fi
