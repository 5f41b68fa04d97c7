#!/usr/bin/env bash
# What the threads of the three report variants cost: for each CPU set, the CPU time of all the
# process's threads (perf's task-clock), its page faults, context switches and CPU migrations,
# and the CPU time against that of one CPU, on the same 1e6 TOF1 points as bench/peer-bench.sh.
#
#   bench/thread-cost.sh [BUILD_DIR] [RUNS] [CPU_SETS] [ROUNDS]
#     BUILD_DIR  the build whose bin/ holds tavix-calib and tavix-bench-data (default build/default)
#     RUNS       runs per `perf stat -r` (default 5)
#     CPU_SETS   space-separated taskset lists, the first the one-CPU reference (default
#                "0 0-1 0-3 0-7 all")
#     ROUNDS     times every set is measured, the sets in turn each round (default 2): the
#                machine's load drifts over minutes, and rounds show by how much
#   TAVIX_BENCH_OTHER=DIR also measures DIR's bin/tavix-calib right after this build's, each time.
#
# Needs `perf` (Debian's linux-perf) and a kernel that lets this user count its own processes.
set -euo pipefail

build=${1:-build/default}
runs=${2:-5}
cpu_sets=${3:-"0 0-1 0-3 0-7 all"}
rounds=${4:-2}
bin=$(cd "$build/bin" && pwd)
other=${TAVIX_BENCH_OTHER:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavix-thread-cost-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bin/tavix-bench-data" "$work" >/dev/null
read -r _ exact < <(grep '^exact' "$work/constants.txt")

variants=(
  "fit-json|report --model tof1 --fit --points $work/points.csv --json"
  "constants-json|report --model tof1 --constants $exact --points $work/points.csv --json"
  "constants-text|report --model tof1 --constants $exact --points $work/points.csv"
)
programs=("$bin/tavix-calib")
labels=("this")
if [[ -n $other ]]; then
  programs+=("$(cd "$other/bin" && pwd)/tavix-calib")
  labels+=("other")
fi

# One measurement: prints "task_ms page_faults context_switches migrations".
measure() {
  local pin=$1 program=$2 arguments=$3
  local prefix=()
  [[ $pin != all ]] && prefix=(taskset -c "$pin")
  # shellcheck disable=SC2086  # the arguments are words
  "${prefix[@]}" perf stat -r "$runs" -x, -o "$work/perf" \
    -e task-clock,page-faults,context-switches,cpu-migrations "$program" $arguments \
    >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk -F, '/task-clock/ { t = $1 } /page-faults/ { p = $1 } /context-switches/ { c = $1 }
           /cpu-migrations/ { m = $1 } END { printf "%.1f %d %d %d\n", t, p, c, m }' "$work/perf"
}

reference=${cpu_sets%% *}
printf '%-5s %-5s %-15s %-8s %10s %8s %9s %7s %8s\n' \
  round build variant CPUs "task ms" faults switches migr "vs one"
for ((round = 1; round <= rounds; ++round)); do
  declare -A one=()
  for pin in $cpu_sets; do
    for v in "${!variants[@]}"; do
      name=${variants[$v]%%|*}
      arguments=${variants[$v]#*|}
      for p in "${!programs[@]}"; do
        read -r task faults switches migrations < <(measure "$pin" "${programs[$p]}" "$arguments")
        key="$p-$v"
        [[ $pin == "$reference" ]] && one[$key]=$task
        ratio=$(awk -v a="$task" -v b="${one[$key]}" 'BEGIN { printf "%.2f", a / b }')
        printf '%-5s %-5s %-15s %-8s %10s %8s %9s %7s %8s\n' "$round" "${labels[$p]}" "$name" \
          "$pin" "$task" "$faults" "$switches" "$migrations" "$ratio"
      done
    done
  done
  unset one
done
