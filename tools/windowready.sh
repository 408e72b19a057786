#!/usr/bin/env bash
# Times, from exec to the main window shown, both programs beside a plain Qt
# window of the same size (build/bench/qtfloor) on one virtual X server, and
# prints the median of several runs with the ratios to the floors; for the
# reporter also until its records are shown (a warm start shows the window
# first and fills it as soon as the records are in).
#
#   tools/windowready.sh [--runs N] [--from BIN] <program-folder>
#
# <program-folder> holds the day logs to start on (for example one made by
# build/tools/rvdemo); it gets a copy of the programs of BIN (default
# build/bin). The reporter is timed cold (its snapshot removed before each
# run, so every day log is consolidated) and warm (snapshot kept). The read
# floor is reading every day log once (from the page cache, as the programs
# do after the first run). Any folder of day logs will do, the benchmark
# histories too (build/bench/history-20y, made by build/bench/reporter_bench;
# best a copy, as the programs are put beside it). The main window is timed,
# so the folder must not make the reporter ask anything first (a note on
# unreadable or repeated records waits for its OK). Needs Xvfb and xdotool
# (./setup.sh installs them).
set -euo pipefail

usage() {
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
}
die() {
  echo "windowready.sh: $*" >&2
  exit 1
}

repo=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
runs=7
from=$repo/build/bin
args=()
while (($#)); do
  case "$1" in
    --runs) runs=${2:?--runs needs a number}; shift ;;
    --from) from=${2:?--from needs a folder}; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) args+=("$1") ;;
  esac
  shift
done
((${#args[@]} == 1)) || { usage >&2; exit 2; }
case "$runs" in '' | *[!0-9]*) die "--runs must be a number" ;; esac
folder=$(cd "${args[0]}" && pwd) || die "no folder ${args[0]}"
floor=$repo/build/bench/qtfloor
[[ -x $floor ]] || die "$floor is missing; build with -DRAVELL_BENCH=ON"
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || die "$tool is missing; run ./setup.sh first"; done
for file in "$from"/ravell "$from"/rvreporter "$from"/*.so; do cp --remove-destination "$file" "$folder/"; done
[[ -e $folder/ravell.ini ]] || printf '[Storage]\r\nTarget=Log\r\n[Startup]\r\nHideSplash=Yes\r\n' >"$folder/ravell.ini"

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
# shellcheck source=tools/virtualdisplay.sh
. "$(dirname "$(readlink -f "$0")")/virtualdisplay.sh"
start_virtual_display

# One run: milliseconds from exec until the process's window of that title is
# mapped (the reporter's progress window and the tracker's splash do not count),
# and until it says its records are shown (the reporter may show its window
# first and fill it when they are in; for the others both times are one).
time_window() {
  local title=$1 pid start end filled log=$scratch/run.log
  shift
  : >"$log"
  start=$(date +%s%N)
  QT_LOGGING_RULES="ravell.startup.info=true" "$@" >/dev/null 2>"$log" &
  pid=$!
  until xdotool search --all --onlyvisible --pid "$pid" --name "$title" >/dev/null 2>&1; do
    sleep 0.005
    if (($(date +%s%N) - start > 60000000000)); then kill "$pid"; die "no window '$title' of $1 within a minute"; fi
    kill -0 "$pid" 2>/dev/null || die "$1 ended before its window showed: $(tail -3 "$log")"
  done
  end=$(date +%s%N)
  filled=$end
  if [[ $1 == */rvreporter ]]; then
    # Older builds say nothing: they showed their window filled.
    until grep -q 'records shown' "$log" || (($(date +%s%N) - end > 5000000000)); do sleep 0.005; done
    grep -q 'records shown' "$log" && filled=$(date +%s%N)
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  cat "$log" >>"$scratch/stderr"
  echo "$(((end - start) / 1000000)) $(((filled - start) / 1000000))"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
measure() {
  local name=$1 before=$2 i
  shift 2
  for ((i = 0; i < runs + 1; i++)); do
    eval "$before"
    time_window "$@"
  done | tail -n +2 >"$scratch/$name.runs" # the first run only warms the caches
  awk '{ print $1 }' "$scratch/$name.runs" | median >"$scratch/$name"
  awk '{ print $2 }' "$scratch/$name.runs" | median >"$scratch/$name.filled"
}
read_ms() {
  local start end
  start=$(date +%s%N)
  find "$folder/Log" -type f -exec cat {} + >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

measure floor : '^Qt floor$' "$floor"
measure tracker : '^Ravell' "$folder/ravell"
measure reporter_cold "rm -f '$folder/ravtotal.snapshot'" '^Ravell Reporter$' "$folder/rvreporter"
# One cold start left running until it has written its snapshot (after its
# window shows), for the warm runs.
"$folder/rvreporter" >/dev/null 2>>"$scratch/stderr" &
prime=$!
for ((i = 0; i < 1200; i++)); do [[ -e $folder/ravtotal.snapshot ]] && break; sleep 0.05; done
sleep 0.5 # the writer renames it into place whole; let it finish and settle
kill -TERM "$prime" 2>/dev/null || true
wait "$prime" 2>/dev/null || true
[[ -e $folder/ravtotal.snapshot ]] || echo "windowready.sh: no snapshot was written; the warm runs are cold" >&2
measure reporter_warm : '^Ravell Reporter$' "$folder/rvreporter"
for ((i = 0; i < runs; i++)); do read_ms; done | median >"$scratch/read"

f=$(cat "$scratch/floor") r=$(cat "$scratch/read")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
printf '%-16s %8s  %s\n' "window shown" "median" "ratio"
printf '%-16s %6s ms\n' "Qt floor" "$f" "read floor" "$r"
for name in tracker reporter_cold reporter_warm; do
  v=$(cat "$scratch/$name")
  if [[ $name == reporter_cold ]]; then
    printf '%-16s %6s ms  %s× (Qt floor + read floor)\n' "$name" "$v" "$(ratio "$v" $((f + r)))"
  else
    printf '%-16s %6s ms  %s× Qt floor\n' "$name" "$v" "$(ratio "$v" "$f")"
  fi
done
printf '%-16s %8s  %s\n' "records shown" "median" "ratio"
for name in reporter_cold reporter_warm; do
  v=$(cat "$scratch/$name.filled")
  printf '%-16s %6s ms  %s× (Qt floor + read floor)\n' "$name" "$v" "$(ratio "$v" $((f + r)))"
done
echo "($runs runs each after one warm-up; $(find "$folder/Log" -type f | wc -l) day logs, $(du -sh "$folder/Log" | cut -f1))"
