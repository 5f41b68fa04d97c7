#!/usr/bin/env bash
# Measures tavix-calib on mzML side by side, whole processes run in alternating pairs A B A B ...
# (the median of each side's CPU time and wall time, the median of the pairs'
# CPU-time ratios A/B, and each side's median peak memory), on one CPU and on all:
#   1. apply --model mz --hpc on the Orbitrap example BSA1 (13.6 MB, 1,684 spectra) against the
#      peer's FileConverter reading and writing the same file;
#   2. the mzML reader alone (tavix-bench-mzml read) against the floor that only finds each
#      array's text and decodes its base64 (tavix-bench-mzml floor); and expat alone, with no
#      handlers, on the markup the reader feeds it (tavix-bench-mzml markup) against that floor;
#   3. apply --model tof2 on a run of 1e7 flight times in mzML against the same peaks' CSV.
#
#   bench/mzml-bench.sh [BUILD_DIR] [RUNS]
#     BUILD_DIR  the build whose bin/ holds tavix-calib, its modules and tavix-bench-mzml
#                (default build/default)
#     RUNS       pairs of runs per measurement (default 5)
#
# BSA1.mzML comes from Debian's openms-doc, fetched once with apt-get download into
# BUILD_DIR/openms-doc (as scripts/install-deps.sh fetches packages); FileConverter is Debian's
# topp. Its update check is switched off (it waits on the network otherwise).
set -euo pipefail

build=${1:-build/default}
runs=${2:-5}
bin=$(cd "$build/bin" && pwd)
cache="$build/openms-doc"
bsa="$cache/BSA1.mzML"
if [ ! -f "$bsa" ]; then
  mkdir -p "$cache/package"
  (cd "$cache/package" && apt-get download openms-doc >/dev/null && dpkg-deb -x openms-doc_*.deb unpacked)
  cp "$cache/package/unpacked/usr/share/doc/openms/examples/BSA/BSA1.mzML" "$bsa"
  rm -rf "$cache/package"
fi
bsa=$(cd "$(dirname "$bsa")" && pwd)/BSA1.mzML

work=$(mktemp -d "${TMPDIR:-/tmp}/tavix-mzml-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export OPENMS_DISABLE_UPDATE_CHECK=ON
"$bin/tavix-bench-mzml" make 10000000 "$work"
constants=99.94980399556434,1500.0109872553362,0.019247991813059855,0.00011988929731044158,-3.818792785346815e-07

# One timed run of a command line on a CPU set: prints "wall cpu peak_kib". The CPU time (user +
# system, the command's and its children's) comes from the kernel's accounting of the finished
# process (wait4), to the microsecond, which /usr/bin/time's hundredths cannot give to the
# few-millisecond floors; the peak is /usr/bin/time's, the largest process's own.
timed() {
  local pin=$1
  shift
  local prefix=()
  [[ $pin != all ]] && prefix=(taskset -c "$pin")
  python3 - "$work/err" "${prefix[@]}" bash -c "$*" <<'PY' || { cat "$work/err" >&2; exit 1; }
import os, subprocess, sys, time
with open(sys.argv[1], "w") as err:
    start = time.monotonic()
    peak_file = sys.argv[1] + ".peak"
    command = ["/usr/bin/time", "-f", "%M", "-o", peak_file] + sys.argv[2:]
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=err)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit(1)
with open(peak_file) as peak:
    peak_kib = peak.read().split()[-1]
print(f"{wall:.4f} {usage.ru_utime + usage.ru_stime:.4f} {peak_kib}")
PY
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs A and B in turn RUNS times on a CPU set and prints their medians and the median ratio.
pairs() {
  local pin=$1 a=$2 b=$3
  local rows=()
  timed "$pin" "$a" >/dev/null # warm-up of both, not counted
  timed "$pin" "$b" >/dev/null
  for ((i = 0; i < runs; i++)); do
    read -r aw ac am < <(timed "$pin" "$a")
    read -r bw bc bm < <(timed "$pin" "$b")
    rows+=("$aw $ac $am $bw $bc $bm")
  done
  printf '%s\n' "${rows[@]}" >"$work/rows"
  printf '   A: wall %s s, CPU %s s, peak %s KiB\n' "$(cut -d' ' -f1 "$work/rows" | median)" \
    "$(cut -d' ' -f2 "$work/rows" | median)" "$(cut -d' ' -f3 "$work/rows" | median)"
  printf '   B: wall %s s, CPU %s s, peak %s KiB\n' "$(cut -d' ' -f4 "$work/rows" | median)" \
    "$(cut -d' ' -f5 "$work/rows" | median)" "$(cut -d' ' -f6 "$work/rows" | median)"
  printf '   A/B CPU time, median of the pairs: %s\n' \
    "$(awk '{ printf "%.4f\n", ($5 > 0) ? $2 / $5 : 0 }' "$work/rows" | median)"
}

for pin in 0 all; do
  echo "== CPUs: $pin"
  echo "-- 1. apply --model mz --hpc on BSA1 (A) against FileConverter (B)"
  pairs "$pin" "$bin/tavix-calib apply --peaks $bsa --out $work/tavix.mzML --model mz --hpc 2,0.001,0" \
    "FileConverter -in $bsa -out $work/peer.mzML"
  echo "-- 2. the reader on BSA1 (A) against the base64 floor (B)"
  pairs "$pin" "$bin/tavix-bench-mzml read $bsa" "$bin/tavix-bench-mzml floor $bsa"
  echo "-- 2b. expat alone on BSA1's markup (A) against the base64 floor (B)"
  pairs "$pin" "$bin/tavix-bench-mzml markup $bsa" "$bin/tavix-bench-mzml floor $bsa"
  echo "-- 3. apply --model tof2 on 1e7 flight times: mzML (A) against CSV (B)"
  pairs "$pin" "$bin/tavix-calib apply --peaks $work/flights.mzML --out $work/flights-out.mzML --model tof2 --constants $constants" \
    "$bin/tavix-calib apply --peaks $work/flights.csv --out $work/flights-out.csv --model tof2 --constants $constants"
done
