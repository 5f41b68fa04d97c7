#!/usr/bin/env python3
"""Writes esi-tuning-mix-peaks.csv: the peak list of a calibration acquisition of the ESI tuning mix.

The peaks are those a TOF instrument with the constants of make_sample_points.py would record:
- each calibrant ion's monoisotopic peak, at the flight time of esi-tuning-mix.csv (the same law,
  noise and seed, computed by that script's own functions);
- the first isotope peak (13C, +1.00336 Da) of one calibrant, at a third of its intensity;
- a few unrelated peaks (background ions) at seeded random flight times over the calibrants'
  range, none closer than 20 ppm of m/z to a calibrant peak (closer ones would not be resolved).
Intensities are seeded too. Peaks are written in flight-time order as `raw,intensity`. Standard
library only; the same seeds give the same file on every run.

    python3 examples/make_sample_peaks.py > examples/esi-tuning-mix-peaks.csv
"""

import os
import random
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ beside the samples
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sample_points as points  # noqa: E402  (the law, the table and the noise)

ISOTOPE_SPACING = 1.00336          # Da: 13C - 12C, singly charged
ISOTOPE_OF = "fluoroalkoxy phosphazine 3"
ISOTOPE_SHARE = 1.0 / 3.0          # of the monoisotopic peak's intensity
UNRELATED_PEAKS = 5
UNRESOLVED_PPM = 20.0              # m/z closer than this: one peak at resolving power 50,000
PEAK_SEED = 20174                  # intensities and unrelated peaks; fixed: reproducible
CALIBRANT_INTENSITY = (20000.0, 80000.0)
UNRELATED_INTENSITY = (500.0, 5000.0)
DECIMALS = points.DECIMALS


def calibrant_peaks():
    """(name, m/z, flight time) of each calibrant, with the noise of make_sample_points.py."""
    rng = random.Random(points.SEED)
    peaks = []
    for name, mass in points.read_calibrants(points.CALIBRANT_TABLE):
        exact = points.flight_time(mass)
        peaks.append((name, mass, exact * (1.0 + rng.gauss(0.0, points.TIME_NOISE_RELATIVE))))
    return peaks


def mass_of(time):
    """The m/z whose flight time under the sample's law is `time`, by bisection."""
    low, high = 1.0, 10000.0
    for _ in range(200):
        middle = (low + high) / 2.0
        if points.flight_time(middle) < time:
            low = middle
        else:
            high = middle
    return (low + high) / 2.0


def main():
    rng = random.Random(PEAK_SEED)
    rows = []  # (flight time, intensity, comment)
    calibrants = calibrant_peaks()
    for name, mass, time in calibrants:
        intensity = round(rng.uniform(*CALIBRANT_INTENSITY))
        rows.append((time, intensity, name))
        if name == ISOTOPE_OF:
            isotope_time = points.flight_time(mass + ISOTOPE_SPACING) * time / points.flight_time(mass)
            rows.append((isotope_time, round(intensity * ISOTOPE_SHARE), name + ", 13C isotope"))
    low, high = calibrants[0][2], calibrants[-1][2]
    masses = [mass for _, mass, _ in calibrants]
    while sum(1 for row in rows if row[2] == "unrelated") < UNRELATED_PEAKS:
        time = rng.uniform(low, high)
        mass = mass_of(time)
        if any(abs(mass - known) / known * 1e6 < UNRESOLVED_PPM for known in masses):
            continue
        rows.append((time, round(rng.uniform(*UNRELATED_INTENSITY)), "unrelated"))
    rows.sort()

    out = sys.stdout
    out.write("# ESI tuning mix, positive ions: observed peaks, flight time [ns] and intensity.\n")
    out.write("# Made by examples/make_sample_peaks.py: the calibrant peaks of esi-tuning-mix.csv,\n")
    out.write("# the 13C isotope peak of %s and %d unrelated peaks.\n" % (ISOTOPE_OF, UNRELATED_PEAKS))
    out.write("raw,intensity\n")
    for time, intensity, comment in rows:
        out.write("%.*f,%d  # %s\n" % (DECIMALS, time, intensity, comment))


if __name__ == "__main__":
    main()
