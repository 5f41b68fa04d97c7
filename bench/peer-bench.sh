#!/usr/bin/env bash
# Runs tavix-calib and the peer calibration tool (Debian's topp, TOFCalibration) side by side on
# the same 1e6 TOF1 points, whole processes, pinned to sets of CPUs, and prints for each variant
# the median wall time, CPU time (user + system) and peak resident memory, and its wall time
# against the peer's of the same CPU set.
#
#   bench/peer-bench.sh [BUILD_DIR] [RUNS] [CPU_SETS]
#     BUILD_DIR  the build whose bin/ holds tavix-calib, its modules and tavix-bench-data
#                (default build/default)
#     RUNS       runs of each variant per CPU set, taken in turn: A B C ... A B C ... (default 5)
#     CPU_SETS   space-separated taskset lists (default "0 all": one CPU, and every CPU)
#   TAVIX_BENCH_OTHER=DIR also runs the variants of DIR's bin/tavix-calib (another build, say
#   main's), in the same turns, for a before-and-after column.
#
# The peer converts the same flight times: one mzML spectrum of the points' flight times, and
# the 30 calibrants as another, with its three conversion constants set to the law's (see
# bench/PeerData.cpp). Its update check is switched off (it waits on the network otherwise).
set -euo pipefail

build=${1:-build/default}
runs=${2:-5}
cpu_sets=${3:-"0 all"}
bin=$(cd "$build/bin" && pwd)
other=${TAVIX_BENCH_OTHER:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavix-peer-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bin/tavix-bench-data" "$work" >/dev/null
read -r _ exact < <(grep '^exact' "$work/constants.txt")
read -r _ start < <(grep '^start' "$work/constants.txt")

export OPENMS_DISABLE_UPDATE_CHECK=ON
peer=$(command -v TOFCalibration || true)

# Each variant: a name and a command line; {P} stands for the program.
variants=(
  "report --fit --json|{P} report --model tof1 --fit --points $work/points.csv --json"
  "report --constants --json|{P} report --model tof1 --constants $exact --points $work/points.csv --json"
  "report --constants (text)|{P} report --model tof1 --constants $exact --points $work/points.csv"
  "calibrate + apply|{P} calibrate --model tof1 --constants $start --calibrants $work/calibrants.csv --peaks $work/calibration-peaks.csv --write-constants $work/fitted-{T}.txt && {P} apply --model tof1 --constants \$(cat $work/fitted-{T}.txt) --peaks $work/flights.csv --out $work/applied-{T}.csv"
)

# One timed run: prints "wall cpu peak_kib".
timed() {
  local pin=$1
  shift
  local prefix=()
  [[ $pin != all ]] && prefix=(taskset -c "$pin")
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${prefix[@]}" bash -c "$*" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
  # bash -c: the peak is the largest process's, the CPU time every process's.
  awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

programs=("$bin/tavix-calib")
labels=("this build")
if [[ -n $other ]]; then
  programs+=("$(cd "$other/bin" && pwd)/tavix-calib")
  labels+=("other build")
fi

for pin in $cpu_sets; do
  rm -f "$work"/result-*
  for ((run = 0; run < runs; ++run)); do
    if [[ -n $peer ]]; then
      timed "$pin" "$peer -in $work/flights.mzML -out $work/peer-out.mzML -ext_calibrants $work/calibrants.mzML -ref_masses $work/ref-masses.txt -tof_const $work/tof-const.tsv -peak_data" >>"$work/result-peer"
    fi
    for p in "${!programs[@]}"; do
      for v in "${!variants[@]}"; do
        line=${variants[$v]#*|}
        line=${line//\{P\}/${programs[$p]}}
        line=${line//\{T\}/$p}
        timed "$pin" "$line" >>"$work/result-$p-$v"
      done
    done
  done
  peer_wall=""
  echo "CPUs: $pin ($runs runs each, medians)"
  printf '%-28s %-12s %8s %8s %10s %9s\n' variant build "wall s" "CPU s" "peak MiB" "peer/this"
  if [[ -f $work/result-peer ]]; then
    peer_wall=$(cut -d' ' -f1 "$work/result-peer" | median)
    printf '%-28s %-12s %8.3f %8.3f %10.1f %9s\n' "peer TOFCalibration" "" "$peer_wall" \
      "$(cut -d' ' -f2 "$work/result-peer" | median)" \
      "$(cut -d' ' -f3 "$work/result-peer" | median | awk '{ print $1 / 1024 }')" "1.00"
  fi
  for p in "${!programs[@]}"; do
    for v in "${!variants[@]}"; do
      f=$work/result-$p-$v
      wall=$(cut -d' ' -f1 "$f" | median)
      ratio=$([[ -n $peer_wall ]] && awk -v a="$peer_wall" -v b="$wall" 'BEGIN { printf "%.2f", a / b }' || echo "-")
      printf '%-28s %-12s %8.3f %8.3f %10.1f %9s\n' "${variants[$v]%%|*}" "${labels[$p]}" "$wall" \
        "$(cut -d' ' -f2 "$f" | median)" "$(cut -d' ' -f3 "$f" | median | awk '{ print $1 / 1024 }')" "$ratio"
    done
  done
  echo
done
