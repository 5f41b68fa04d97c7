#!/usr/bin/env bash
# Checks that a build for x86-64-v3 (AVX2 and FMA, where a compiler free to contract would fuse
# multiplications and additions) gives the same bits as the default build: Γ, the mass-error
# statistics and the reference laws' conversions (tavix-bit-dump), and the demo report as text, as
# JSON and as its plot. Skipped, with a message, on a processor without AVX2 and FMA, which could
# not run the v3 build. Run from anywhere; builds in build/default and build/v3.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! grep -qw avx2 /proc/cpuinfo || ! grep -qw fma /proc/cpuinfo; then
  echo "check-bit-identity: skipped: this processor lacks AVX2 or FMA, so the x86-64-v3 build cannot run here"
  exit 0
fi

cmake --preset default >/dev/null
cmake --build --preset default --target tavix-bit-dump tavix-calib
cmake --preset v3 >/dev/null
cmake --build --preset v3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
compare() {  # compare <what> <default file> <v3 file>
  if cmp -s "$2" "$3"; then
    echo "check-bit-identity: $1: identical ($(wc -l <"$2") lines)"
  else
    echo "check-bit-identity: $1: DIFFERENT; first differences:" >&2
    diff "$2" "$3" | head -n 10 >&2 || true
    failed=1
  fi
}

for build in default v3; do
  "build/$build/bin/tavix-bit-dump" >"$work/$build.dump"
  report=(report --points examples/esi-tuning-mix.csv --model tof2 --fit)
  "build/$build/bin/tavix-calib" "${report[@]}" --plot "$work/$build.svg" >"$work/$build.txt"
  "build/$build/bin/tavix-calib" "${report[@]}" --json >"$work/$build.json"
  "build/$build/bin/tavix-calib" report --points examples/esi-tuning-mix.csv --model tof1 \
    --constants 100,1500,0.02 >"$work/$build.tof1.txt"
done
compare "gamma, statistics and conversions" "$work/default.dump" "$work/v3.dump"
compare "demo report (text)" "$work/default.txt" "$work/v3.txt"
compare "demo report (JSON)" "$work/default.json" "$work/v3.json"
compare "demo residual plot" "$work/default.svg" "$work/v3.svg"
compare "TOF1 report with given constants" "$work/default.tof1.txt" "$work/v3.tof1.txt"
exit "$failed"
