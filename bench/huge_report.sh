#!/bin/bash
# The long sample (site/reports/all_order_lines.fr3: a band per order line, "Page N of M", so two
# passes) over a generated SQLite database of LINES order lines (default 1,000,000), rendered from
# the command line: to FP3 with the file cache on (10 MB in memory) and off, and to HTML and JPEG
# for the first 100 pages with the file cache on. Prints wall time, rows per second end to end
# (database to written file), the CPU time (user + system) and rows per CPU second, which a busy
# machine distorts less, and the peak resident memory of each run (GNU time's %M).
#
# Usage: bench/huge_report.sh [LINES] [BINARY]   (BINARY defaults to build/bin/reportserver)
# The database is generated once into $TMPDIR (or /tmp) and kept for later runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lines=${1:-1000000}
binary=${2:-$here/../build/bin/reportserver}
template=$here/../site/reports/all_order_lines.fr3
work=${TMPDIR:-/tmp}/rs_huge_report
mkdir -p "$work"
db=$work/order_lines_$lines.sqlite
[ -f "$db" ] || /usr/bin/python3 "$here/generate_order_lines.py" "$db" "$lines"

run() {  # NAME ARGS...: one render, its figures on one line
  local name=$1
  shift
  rm -rf "$work/out" && mkdir -p "$work/out"
  local figures
  figures=$( { /usr/bin/time -f '%e %U %S %M' "$binary" render "$template" --database "sqlite3:$db" "$@" > /dev/null; } 2>&1 | tail -1)
  echo "$figures" | awk -v n="$name" -v lines="$lines" '{
    cpu = $2 + $3
    printf "%-34s %7.2f s %8.0f rows/s %7.2f s CPU %8.0f rows/CPU-s %6.0f MB peak\n", n, $1, lines / $1, cpu, lines / cpu, $4 / 1024
  }'
}

echo "all_order_lines.fr3 over $lines order lines ($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
run "fp3, file cache on (10 MB)" -o "$work/out/r.fp3" --file-cache 10
run "fp3, file cache off" -o "$work/out/r.fp3"
run "html pages 1-100, file cache on" -o "$work/out/r.html" --format html --pages 1-100 --file-cache 10
run "jpg pages 1-100, file cache on" -o "$work/out/r.jpg" --format jpg --pages 1-100 --file-cache 10
rm -rf "$work/out"
