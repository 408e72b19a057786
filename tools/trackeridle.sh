#!/usr/bin/env bash
# The tracker at rest: how much processor time and memory it takes once its
# window shows and no task runs, beside a plain Qt window of the same size
# (build/bench/qtfloor), on a virtual X server.
#
#   tools/trackeridle.sh [--seconds N] [--from BIN] [--max-cpu PERCENT] [--max-rss MB]
#
# Starts each program in a fresh program folder holding a copy of the
# programs of BIN (default build/bin), waits for its window and three more
# seconds, then counts the processor time of all its threads over N seconds
# (default 30). Prints the processor share and the resident memory (now and
# at its peak); exits 1 when the tracker's share reaches --max-cpu (default
# 0.1) or its peak memory --max-rss (default 60). Needs Xvfb and xdotool
# (./setup.sh installs them).
set -euo pipefail

usage() {
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
}
die() {
  echo "trackeridle.sh: $*" >&2
  exit 2
}

repo=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
seconds=30
from=$repo/build/bin
max_cpu=0.1
max_rss=60
while (($#)); do
  case "$1" in
    --seconds) seconds=${2:?--seconds needs a number}; shift ;;
    --from) from=${2:?--from needs a folder}; shift ;;
    --max-cpu) max_cpu=${2:?--max-cpu needs a number}; shift ;;
    --max-rss) max_rss=${2:?--max-rss needs a number}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
case "$seconds" in '' | *[!0-9]* | 0) die "--seconds must be a positive number" ;; esac
floor=$repo/build/bench/qtfloor
[[ -x $floor ]] || die "$floor is missing; build with -DRAVELL_BENCH=ON"
[[ -x $from/ravell ]] || die "$from/ravell is missing; build first"
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || die "$tool is missing; run ./setup.sh first"; done

scratch=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  if [[ -n $program_pid ]]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
# shellcheck source=tools/virtualdisplay.sh
. "$(dirname "$(readlink -f "$0")")/virtualdisplay.sh"
start_virtual_display

folder=$scratch/program
mkdir "$folder"
for file in "$from"/ravell "$from"/*.so; do cp "$file" "$folder/"; done
printf '[Storage]\r\nTarget=Log\r\n[Startup]\r\nHideSplash=Yes\r\n' >"$folder/ravell.ini"

# Nanoseconds on a processor, all threads of the process together.
cpu_ns() {
  local total=0 ns
  for stat in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$stat" 2>/dev/null || continue
    total=$((total + ns))
  done
  echo "$total"
}
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# Prints: processor share in percent, resident MB now, peak resident MB.
measure() {
  local title=$1 start now before after
  shift
  "$@" >/dev/null 2>>"$scratch/stderr" &
  program_pid=$!
  start=$(date +%s)
  until xdotool search --all --onlyvisible --pid "$program_pid" --name "$title" >/dev/null 2>&1; do
    sleep 0.05
    kill -0 "$program_pid" 2>/dev/null || die "$1 ended before its window showed: $(tail -3 "$scratch/stderr")"
    (($(date +%s) - start < 60)) || die "no window '$title' of $1 within a minute"
  done
  sleep 3 # start-up work that follows the window is not rest
  before=$(cpu_ns "$program_pid")
  now=$(date +%s%N)
  sleep "$seconds"
  after=$(cpu_ns "$program_pid")
  now=$(($(date +%s%N) - now))
  awk -v cpu=$((after - before)) -v wall="$now" -v rss="$(status_kb "$program_pid" VmRSS)" \
    -v hwm="$(status_kb "$program_pid" VmHWM)" \
    'BEGIN { printf "%.3f %.1f %.1f\n", 100 * cpu / wall, rss / 1024, hwm / 1024 }'
  kill -TERM "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

read -r floor_cpu floor_rss floor_hwm <<<"$(measure '^Qt floor$' "$floor")"
read -r cpu rss hwm <<<"$(cd "$folder" && measure '^Ravell' "$folder/ravell")"

printf '%-10s %12s %10s %10s\n' "at rest" "processor" "RSS" "peak RSS"
printf '%-10s %10s %% %7s MB %7s MB\n' "Qt floor" "$floor_cpu" "$floor_rss" "$floor_hwm"
printf '%-10s %10s %% %7s MB %7s MB   limits: < %s %%, < %s MB\n' "tracker" "$cpu" "$rss" "$hwm" "$max_cpu" "$max_rss"
echo "(over $seconds s, after the window showed and 3 s more)"
awk -v cpu="$cpu" -v hwm="$hwm" -v max_cpu="$max_cpu" -v max_rss="$max_rss" \
  'BEGIN { exit !(cpu < max_cpu && hwm < max_rss) }' || {
  echo "trackeridle.sh: the tracker at rest is above its limits" >&2
  exit 1
}
