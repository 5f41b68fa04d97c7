#!/usr/bin/env python3
"""Writes esi-tuning-mix.csv: calibration points of the ESI tuning-mix positive ions.

Flight times come from the TOF2 time law t = c1 + c2*sqrt(m) + c3*m + c4*m^1.5 + c5*m^2
(t in ns, m = m/z in Da) with the constants below, plus seeded Gaussian noise of 0.5 ppm of the
flight time, which is about 1 ppm in mass (m grows as t^2). Standard library only; the same seed
gives the same file on every run.

    python3 examples/make_sample_points.py > examples/esi-tuning-mix.csv
"""

import os
import random
import sys

# The calibrant ions and their m/z, read from the table beside this script
# (esi-tuning-mix-calibrants.csv: monoisotopic ion masses minus one electron), in its order.
CALIBRANT_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               "esi-tuning-mix-calibrants.csv")


def read_calibrants(path):
    """(name, m/z) of each row of a `name,mz` table; '#' starts a comment."""
    rows = []
    with open(path, encoding="utf-8") as table:
        header_seen = False
        for line in table:
            content = line.split("#", 1)[0].strip()
            if not content:
                continue
            if not header_seen:
                if content.replace(" ", "") != "name,mz":
                    raise SystemExit("%s: expected the header 'name,mz'" % path)
                header_seen = True
                continue
            name, mass = (field.strip() for field in content.split(","))
            rows.append((name, float(mass)))
    return rows


# TOF2 constants of a plausible reflectron instrument: a 100 ns (0.1 us) start offset, c2 such
# that m/z 2722 flies about 78 us, and small higher-order terms of a few ns at the top of the
# range.
C1 = 100.0      # ns
C2 = 1500.0     # ns/Da^0.5
C3 = 0.02       # ns/Da
C4 = 1.0e-4     # ns/Da^1.5
C5 = -2.0e-7    # ns/Da^2

SEED = 20173                  # fixed: the file is reproducible
TIME_NOISE_RELATIVE = 0.5e-6  # standard deviation of the noise, relative to the flight time
DECIMALS = 6                  # ns to 1 fs: far below the noise (about 8 ps at m/z 118)


def flight_time(mass):
    root = mass ** 0.5
    return C1 + C2 * root + C3 * mass + C4 * mass * root + C5 * mass * mass


def main():
    rng = random.Random(SEED)
    out = sys.stdout
    out.write("# ESI tuning mix, positive ions: flight time [ns], reference m/z [Da].\n")
    out.write("# Made by examples/make_sample_points.py: TOF2 law with c1=%r ns, c2=%r ns/Da^0.5,\n"
              % (C1, C2))
    out.write("# c3=%r ns/Da, c4=%r ns/Da^1.5, c5=%r ns/Da^2; Gaussian noise of %r of the flight\n"
              % (C3, C4, C5, TIME_NOISE_RELATIVE))
    out.write("# time (about 1 ppm in mass), random.Random(%d).gauss.\n" % SEED)
    out.write("raw,reference\n")
    for name, mass in read_calibrants(CALIBRANT_TABLE):
        exact = flight_time(mass)
        noisy = exact * (1.0 + rng.gauss(0.0, TIME_NOISE_RELATIVE))
        out.write("%.*f,%s  # %s\n" % (DECIMALS, noisy, repr(mass), name))


if __name__ == "__main__":
    main()
