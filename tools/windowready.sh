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
# run, so every day log is consolidated), warm (snapshot kept) and on a day
# changed (today's day log, the latest by its name, written again before
# each run as the tracker does: the files from it on in the walk are read,
# the others taken from the snapshot). The read
# floor is reading every day log once (from the page cache, as the programs
# do after the first run). Any folder of day logs will do, the benchmark
# histories too (build/bench/history-20y, made by build/bench/reporter_bench;
# best a copy, as the programs are put beside it). The main window is timed,
# so the folder must not make the reporter ask anything first (a note on
# unreadable or repeated records waits for its OK). Needs Xvfb (./setup.sh
# installs it) and build/bench/mapwatch.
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
mapwatch=$repo/build/bench/mapwatch
for tool in "$floor" "$mapwatch"; do [[ -x $tool ]] || die "$tool is missing; build with -DRAVELL_BENCH=ON"; done
command -v Xvfb >/dev/null || die "Xvfb is missing; run ./setup.sh first"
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
# mapped (the reporter's progress window and the tracker's splash do not
# count), and until it says its records are shown (the reporter may show its
# window first and fill it when they are in; for the others both times are
# one). mapwatch starts the program and waits for the X server's event, so
# nothing looks for the window while the program works.
time_window() {
  local title=$1 pid start end filled line i log=$scratch/run.log
  shift
  : >"$log"
  QT_LOGGING_RULES="ravell.startup.info=true" QT_MESSAGE_PATTERN='%{time boot} %{message}' \
    "$mapwatch" "$title" "$@" >"$scratch/map" 2>"$log" ||
    die "no window '$title' of $1: $(tail -3 "$log")"
  read -r pid start end <"$scratch/map"
  filled=$end
  if [[ $1 == */rvreporter ]]; then
    # Older builds say nothing: they showed their window filled. The line
    # carries its own time, so looking for it late changes nothing.
    line=
    for ((i = 0; i < 500; i++)); do
      line=$(grep -m1 'records shown' "$log") && break
      sleep 0.01
    done
    [[ -n $line ]] && filled=$(awk '{ printf "%.0f", $1 * 1000000 }' <<<"$line")
  fi
  # The next run starts from the snapshot this one writes after its window.
  if [[ -n ${WAIT_SNAPSHOT:-} ]]; then
    for ((i = 0; i < 500; i++)); do [[ -e $folder/ravtotal.snapshot ]] && break; sleep 0.01; done
  fi
  kill -TERM "$pid" 2>/dev/null || true
  # Not this shell's child: mapwatch started it.
  for ((i = 0; i < 500; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  cat "$log" >>"$scratch/stderr"
  echo "$(((end - start) / 1000)) $(((filled - start) / 1000))"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# One run of a program, its times added to $scratch/<name>.runs.
run() {
  local name=$1
  shift
  time_window "$@" >>"$scratch/$name.runs"
}
read_ms() {
  local start end
  start=$(date +%s%N)
  find "$folder/Log" -type f -exec cat {} + >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
cold() {
  rm -f "$folder/ravtotal.snapshot"
  run "$1" '^Ravell Reporter$' "$folder/rvreporter"
}

# The floors and the programs take turns, run by run, so that a machine
# whose pace drifts (other work, a virtual machine's neighbours) moves them
# alike. The first round only warms the caches.
for ((i = 0; i <= runs; i++)); do
  run floor '^Qt floor$' "$floor"
  cold reporter_cold
  read_ms >>"$scratch/read.runs"
done
# One cold start left running until it has written its snapshot (after its
# window shows), for the warm runs.
"$folder/rvreporter" >/dev/null 2>>"$scratch/stderr" &
prime=$!
for ((i = 0; i < 1200; i++)); do [[ -e $folder/ravtotal.snapshot ]] && break; sleep 0.05; done
sleep 0.5 # the writer renames it into place whole; let it finish and settle
kill -TERM "$prime" 2>/dev/null || true
wait "$prime" 2>/dev/null || true
[[ -e $folder/ravtotal.snapshot ]] || echo "windowready.sh: no snapshot was written; the warm runs are cold" >&2
for ((i = 0; i <= runs; i++)); do
  run floor '^Qt floor$' "$floor"
  run tracker '^Ravell' "$folder/ravell"
  run reporter_warm '^Ravell Reporter$' "$folder/rvreporter"
done
# Today's day log, written again before each run (whole, by a rename, as
# the tracker saves it), with one record more every other time.
today=$(find "$folder/Log" -name '*_*_*.tl' -printf '%f\t%p\n' |
  awk -F'\t' '{ split($1, d, /[_.]/); printf "%04d%02d%02d\t%s\n", d[1], d[2], d[3], $2 }' |
  sort | tail -1 | cut -f2-)
[[ -n $today ]] || die "no day log named by its date"
cp "$today" "$scratch/today"
head -1 "$scratch/today" | sed 's/<TaskId>/<TaskId>9/' >"$scratch/record"
for ((i = 0; i <= runs; i++)); do
  if ((i % 2)); then cat "$scratch/today" "$scratch/record"; else cat "$scratch/today"; fi >"$today.new"
  mv "$today.new" "$today"
  run floor '^Qt floor$' "$floor"
  WAIT_SNAPSHOT=1 run reporter_day '^Ravell Reporter$' "$folder/rvreporter"
done
cp "$scratch/today" "$today.new" && mv "$today.new" "$today"
for name in floor tracker reporter_cold reporter_warm reporter_day read; do
  # Without each phase's first round.
  awk -v n="$runs" -v three="$([[ $name == floor ]] && echo 1 || echo 0)" \
    'three ? (NR != 1 && NR != n + 2 && NR != 2 * n + 3) : NR != 1' "$scratch/$name.runs" >"$scratch/$name.kept"
  awk '{ print $1 }' "$scratch/$name.kept" | median >"$scratch/$name"
  awk '{ print ($2 == "" ? $1 : $2) }' "$scratch/$name.kept" | median >"$scratch/$name.filled"
done
f=$(cat "$scratch/floor") r=$(cat "$scratch/read")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
printf '%-16s %8s  %s\n' "window shown" "median" "ratio"
printf '%-16s %6s ms\n' "Qt floor" "$f" "read floor" "$r"
for name in tracker reporter_cold reporter_warm reporter_day; do
  v=$(cat "$scratch/$name")
  if [[ $name == reporter_cold || $name == reporter_day ]]; then
    printf '%-16s %6s ms  %s× (Qt floor + read floor)\n' "$name" "$v" "$(ratio "$v" $((f + r)))"
  else
    printf '%-16s %6s ms  %s× Qt floor\n' "$name" "$v" "$(ratio "$v" "$f")"
  fi
done
printf '%-16s %8s  %s\n' "records shown" "median" "ratio"
for name in reporter_cold reporter_warm reporter_day; do
  v=$(cat "$scratch/$name.filled")
  printf '%-16s %6s ms  %s× (Qt floor + read floor)\n' "$name" "$v" "$(ratio "$v" $((f + r)))"
done
echo "($runs runs each after one warm-up, taking turns with the Qt floor; $(find "$folder/Log" -type f | wc -l) day logs, $(du -sh "$folder/Log" | cut -f1))"
