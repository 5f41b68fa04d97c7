#!/usr/bin/env python3
"""Writes many-points.csv: 60 calibration points from m/z 100 to 3050 Da, enough that the
bias correction of the deviation figures takes its gamma function beyond the recurrence range.
Flight times follow the TOF2 time law t = c1 + c2*sqrt(m) + c3*m + c4*m^1.5 + c5*m^2 (t in ns,
m in Da) with the constants below, plus seeded Gaussian noise of 0.5 ppm of the flight time.
Standard library only; the same seed gives the same file on every run.

    python3 tests/reports/make_many_points.py > tests/reports/many-points.csv
"""
import random

CONSTANTS = (100.0, 1500.0, 0.02, 1.2e-4, -3.8e-7)  # c1 .. c5 in ns/Da^((j-1)/2)
SEED = 20261223
POINTS = 60
FIRST_MASS = 100.0  # Da
MASS_STEP = 50.0    # Da
NOISE = 0.5e-6      # relative standard deviation of the flight times


def flight_time(mass):
    c1, c2, c3, c4, c5 = CONSTANTS
    return c1 + c2 * mass ** 0.5 + c3 * mass + c4 * mass ** 1.5 + c5 * mass ** 2


def main():
    generator = random.Random(SEED)
    print("# Made by tests/reports/make_many_points.py: TOF2 law, 0.5 ppm flight-time noise")
    print("raw,reference")
    for index in range(POINTS):
        mass = FIRST_MASS + MASS_STEP * index
        time = flight_time(mass) * (1.0 + generator.gauss(0.0, NOISE))
        print("%.6f,%.6f" % (time, mass))


if __name__ == "__main__":
    main()
