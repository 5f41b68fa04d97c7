#!/usr/bin/env python3
"""Lock-mass recalibration side by side: tavix-calib recalibrate against OpenMS's
InternalCalibration (Debian package topp) on the seeded synthetic run of the tests.

    compare_with_openms.py BUILD_DIR [--runs N] [--cpu C] [--work DIR] [--seed S] [--lock-noise PPM]

BUILD_DIR holds bin/tavix-calib and bin/tavix-synthetic-run (cmake --preset default; cmake
--build build/default). The run is written into the work folder (a fresh temporary one unless
--work is given); then each setting of each program is run N times in turn (A B A B ...) on
one CPU (taskset -c C), timed from outside as whole processes (wall seconds, median), and its
output scored against the truth: the analytes' RMS error in ppm for MS1 peaks, MS2 peaks and
precursor m/z (score_run.py). Prints one table; OpenMS settings it refuses (a failed quality
check, no model) are listed with its reason. The last line sets tavix-calib's default against
OpenMS's best setting (the least MS1 error of the settings it did not refuse): their MS1 errors
and the ratio the accuracy goal is judged by. Needs python3, taskset, and InternalCalibration
on PATH.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(command, cpu):
    """Wall seconds of one run of `command` on processor `cpu`, and its exit code and log."""
    start = time.monotonic()
    done = subprocess.run(['taskset', '-c', str(cpu)] + command, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    return time.monotonic() - start, done.returncode, done.stdout.decode(errors='replace')


def score(truth, mzml):
    out = subprocess.run([sys.executable, os.path.join(HERE, 'score_run.py'), truth, mzml],
                         stdout=subprocess.PIPE, check=True)
    return [float(x) for x in out.stdout.split()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--cpu', type=int, default=0)
    parser.add_argument('--work')
    parser.add_argument('--seed', help='the synthetic run\'s seed (default: its own)')
    parser.add_argument('--lock-noise', help='the lock masses\' centroid noise, ppm (default: 1)')
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix='lock-mass-bench-')
    os.makedirs(work, exist_ok=True)
    calib = os.path.join(args.build, 'bin', 'tavix-calib')
    synth = os.path.join(args.build, 'bin', 'tavix-synthetic-run')
    synth_args = [args.seed or '20270101']
    if args.lock_noise:
        synth_args += ['600', args.lock_noise]
    subprocess.run([synth, work] + synth_args, check=True)
    run = os.path.join(work, 'run.mzML')
    truth = os.path.join(work, 'truth.csv')
    locks = os.path.join(work, 'lock-masses.csv')
    openms_locks = os.path.join(work, 'lock-masses-openms.csv')

    settings = []  # (program, label, command without output, output)
    for extra, label in [([], 'quadratic, smoothing chosen (default)'),
                         (['--ppm-model', 'linear'], 'linear, smoothing chosen'),
                         (['--rt-window', '0'], 'quadratic, each spectrum alone'),
                         (['--rt-window', '240'], 'quadratic, one 240 s window')]:
        out = os.path.join(work, 'tavix-%d.mzML' % len(settings))
        settings.append(('tavix-calib', label,
                         [calib, 'recalibrate', '--in', run, '--lock-masses', locks, '--out', out,
                          '--force'] + extra, out))
    for model in ['linear', 'quadratic']:
        for chunk in ['1', '15', '30', '60', '120', '300', '-1']:
            for ransac in [False, True]:
                out = os.path.join(work, 'openms-%d.mzML' % len(settings))
                label = '%s, RT_chunking %s%s' % (
                    model, 'per spectrum (1 s)' if chunk == '1' else
                    ('global' if chunk == '-1' else '+-%s s' % chunk),
                    ', RANSAC' if ransac else '')
                command = ['InternalCalibration', '-in', run, '-out', out,
                           '-cal:lock_in', openms_locks, '-cal:model_type', model,
                           '-RT_chunking', chunk, '-threads', '1']
                if ransac:
                    command.append('-RANSAC:enabled')
                settings.append(('OpenMS', label, command, out))

    rows = []
    for program, label, command, out in settings:
        times = []
        code = 0
        log = ''
        for _ in range(args.runs):
            seconds, code, log = timed(command, args.cpu)
            times.append(seconds)
        if code != 0 or not os.path.exists(out):
            reason = [line for line in log.splitlines() if line.strip()][-3:]
            rows.append((program, label, None, statistics.median(times), ' / '.join(reason)))
            continue
        rows.append((program, label, score(truth, out), statistics.median(times), ''))

    print('%-12s %-44s %9s %9s %9s %9s' % ('program', 'setting', 'MS1 ppm', 'MS2 ppm',
                                          'prec. ppm', 'wall s'))
    for program, label, rms, seconds, reason in rows:
        if rms is None:
            print('%-12s %-44s %29s %9.3f  refused: %s' % (program, label, '-', seconds, reason))
        else:
            print('%-12s %-44s %9.4f %9.4f %9.4f %9.3f' % (program, label, rms[0], rms[1], rms[2],
                                                           seconds))
    print('uncorrected: %s' % ' '.join('%.4f' % x for x in score(truth, run)))
    ours = rows[0]
    scored = [row for row in rows if row[0] == 'OpenMS' and row[2] is not None]
    if ours[2] is not None and scored:
        best = min(scored, key=lambda row: row[2][0])
        print('seed %s: tavix-calib %s %.4f, OpenMS best (%s) %.4f, ratio %.2f' %
              (synth_args[0], ours[1], ours[2][0], best[1], best[2][0], ours[2][0] / best[2][0]))


if __name__ == '__main__':
    main()
