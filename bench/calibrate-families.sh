#!/bin/bash
# Sweeps the seeded calibration families of CalibrationFamiliesTest over many seeds and prints,
# per family, model and size, how many runs were refused and the median error over the best
# fit's; every silently wrong run (a law beyond 2 x best + 0.3 ppm with no gate fired) is listed.
# With TAVIX_FAMILY_RUNS=1 every run is listed too: given or refused (with its gates), and its
# error against the truth beside the best fit's.
#   bench/calibrate-families.sh [BUILD_DIR] [FIRST_SEED] [SEED_COUNT]
set -euo pipefail
build=${1:-build/default}
first=${2:-101}
count=${3:-40}
TAVIX_FAMILY_SEEDS="$first $count" "$build/bin/CalibrateTest" \
  --gtest_filter='CalibrationFamiliesTest.*' 2>&1 | grep -E '^\[ (family|run) \]|silently wrong' || true
