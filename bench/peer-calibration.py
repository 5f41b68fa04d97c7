#!/usr/bin/env python3
"""Runs tavix-calib calibrate and OpenMS InternalCalibration (Debian package topp) side by side on
the seeded calibration families that CalibrationFamiliesTest writes with TAVIX_FAMILY_DUMP, and
prints per family, model and size how often each tool refused, how often it was silently wrong
(a law beyond 2 x the best fit's RMS error + 0.3 ppm, no refusal) and its median error over the
best fit's.

    TAVIX_FAMILY_DUMP=/tmp/families TAVIX_FAMILY_SEEDS="101 20" \
        build/default/bin/CalibrateTest --gtest_filter='CalibrationFamiliesTest.*'
    bench/peer-calibration.py /tmp/families build/default/bin/tavix-calib

The peer works on m/z: each peak's m/z under the starting law goes into a one-spectrum mzML
(through FileConverter from dta2d), the calibrants are its lock masses, and it runs with RANSAC,
a global model and a 1000 ppm match tolerance (the start window of calibrate), once with its
linear and once with its quadratic model. Probe peaks at 40 known masses (at the true law's flight
times, intensity 7) come out under its correction and give its error against the truth; calibrate
is measured at the same masses through its fitted law.
"""
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile

PROBES = 40
PROBE_INTENSITY = 7.0
LOW, HIGH = 120.0, 2980.0
WRONG_FACTOR, SLACK = 2.0, 0.3


def law(c, m):
    return sum(ci * m ** (j / 2) for j, ci in enumerate(c))


def slope(c, m):
    return sum(ci * (j / 2) * m ** (j / 2 - 1) for j, ci in enumerate(c) if j > 0)


def mass_of(c, t):
    """The m/z whose flight time under law c is t (Newton from the square-root law)."""
    m = max(((t - c[0]) / c[1]) ** 2, 1e-6) if c[1] > 0 and t > c[0] else 1.0
    for _ in range(30):
        step = (law(c, m) - t) / slope(c, m)
        m -= step
        if m <= 0:
            m = 1e-6
        if abs(step) < 1e-12 * m:
            break
    return m


def read_case(folder):
    lines = open(os.path.join(folder, "case.txt")).read().split("\n")
    return {
        "model": lines[0],
        "start": [float(x) for x in lines[1].split(",")],
        "truth": [float(x) for x in lines[2].split(",")],
        "best": float(lines[4]),
    }


def probe_masses():
    return [LOW + (HIGH - LOW) * i / (PROBES - 1) for i in range(PROBES)]


def rms(errors):
    return math.sqrt(sum(e * e for e in errors) / len(errors))


def run_tavix(tool, folder, case):
    result = subprocess.run(
        [tool, "calibrate", "--peaks", os.path.join(folder, "peaks.csv"), "--calibrants",
         os.path.join(folder, "calibrants.csv"), "--model", case["model"], "--constants",
         ",".join(repr(x) for x in case["start"]), "--json"],
        capture_output=True, text=True)
    if result.returncode != 0:
        return None
    fitted = json.loads(result.stdout)["constants"]
    return rms([(mass_of(fitted, law(case["truth"], m)) - m) / m * 1e6 for m in probe_masses()])


def run_peer(folder, case, model_type, work):
    raws = [float(x) for x in open(os.path.join(folder, "peaks.csv")).read().split()[1:]]
    peaks = [(mass_of(case["start"], t), 1000.0) for t in raws]
    for m in probe_masses():
        peaks.append((mass_of(case["start"], law(case["truth"], m)), PROBE_INTENSITY))
    peaks.sort()
    dta = os.path.join(work, "in.dta2d")
    with open(dta, "w") as out:
        out.write("#SEC\tMZ\tINT\n")
        for mz, intensity in peaks:
            out.write("10.0\t%.10f\t%g\n" % (mz, intensity))
    lock = os.path.join(work, "lock.csv")
    with open(lock, "w") as out:
        for line in open(os.path.join(folder, "calibrants.csv")).read().split()[1:]:
            out.write("%s,1,1\n" % line.split(",")[1])
    mzml, calibrated, back = (os.path.join(work, n) for n in ("in.mzML", "out.mzML", "out.dta2d"))
    quiet = {"capture_output": True}
    subprocess.run(["FileConverter", "-in", dta, "-out", mzml], check=True, **quiet)
    if os.path.exists(calibrated):
        os.remove(calibrated)
    ran = subprocess.run(
        ["InternalCalibration", "-in", mzml, "-out", calibrated, "-cal:lock_in", lock,
         "-ppm_match_tolerance", "1000", "-RANSAC:enabled", "-RT_chunking", "-1",
         "-cal:model_type", model_type], **quiet)
    if ran.returncode != 0 or not os.path.exists(calibrated):
        return None
    subprocess.run(["FileConverter", "-in", calibrated, "-out", back], check=True, **quiet)
    probes = []
    for line in open(back).read().split("\n")[1:]:
        fields = line.split()
        if len(fields) == 3 and float(fields[2]) == PROBE_INTENSITY:
            probes.append(float(fields[1]))
    if len(probes) != PROBES:
        return None
    return rms([(mz - m) / m * 1e6 for mz, m in zip(sorted(probes), probe_masses())])


def main():
    dump, tool = sys.argv[1], sys.argv[2]
    groups = {}
    with tempfile.TemporaryDirectory() as work:
        for name in sorted(os.listdir(dump)):
            folder = os.path.join(dump, name)
            case = read_case(folder)
            group = name.rsplit("-s", 1)[0]
            results = groups.setdefault(group, {"calibrate": [], "peer linear": [],
                                                "peer quadratic": []})
            results["calibrate"].append((run_tavix(tool, folder, case), case["best"]))
            results["peer linear"].append((run_peer(folder, case, "linear", work), case["best"]))
            results["peer quadratic"].append(
                (run_peer(folder, case, "quadratic", work), case["best"]))
    print("| family | tool | runs | refused | silently wrong | median error / best |")
    print("|---|---|---|---|---|---|")
    for group, results in groups.items():
        for tool_name, runs in results.items():
            given = [(r, b) for r, b in runs if r is not None]
            wrong = sum(1 for r, b in given if r > WRONG_FACTOR * b + SLACK)
            median = statistics.median(r / b for r, b in given) if given else float("nan")
            print("| %s | %s | %d | %d | %d | %.2f |" % (group, tool_name, len(runs),
                                                      len(runs) - len(given), wrong, median))


if __name__ == "__main__":
    main()
