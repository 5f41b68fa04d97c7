#!/usr/bin/env bash
# Measures tavix-calib on mzML side by side, whole processes, with farm-bench (the ratio of
# each pair of runs A/B, medians), on one CPU and on all:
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

for pin in 0 all; do
  pinning=()
  [[ $pin != all ]] && pinning=(--pin "$pin")
  echo "== CPUs: $pin"
  echo "-- 1. apply --model mz --hpc on BSA1 (A) against FileConverter (B)"
  farm-bench -n "$runs" "${pinning[@]}" --timeout 600 \
    --vs "FileConverter -in $bsa -out $work/peer.mzML" -- \
    "$bin/tavix-calib" apply --peaks "$bsa" --out "$work/tavix.mzML" --model mz --hpc 2,0.001,0
  echo "-- 2. the reader on BSA1 (A) against the base64 floor (B)"
  farm-bench -n "$runs" "${pinning[@]}" --timeout 600 \
    --vs "$bin/tavix-bench-mzml floor $bsa" -- "$bin/tavix-bench-mzml" read "$bsa"
  echo "-- 2b. expat alone on BSA1's markup (A) against the base64 floor (B)"
  farm-bench -n "$runs" "${pinning[@]}" --timeout 600 \
    --vs "$bin/tavix-bench-mzml floor $bsa" -- "$bin/tavix-bench-mzml" markup "$bsa"
  echo "-- 3. apply --model tof2 on 1e7 flight times: mzML (A) against CSV (B)"
  farm-bench -n "$runs" "${pinning[@]}" --timeout 900 \
    --vs "$bin/tavix-calib apply --peaks $work/flights.csv --out $work/flights-out.csv --model tof2 --constants $constants" -- \
    "$bin/tavix-calib" apply --peaks "$work/flights.mzML" --out "$work/flights-out.mzML" --model tof2 --constants "$constants"
done
