#!/usr/bin/env python3
"""RMS error in ppm of the analyte peaks of a recalibrated synthetic run against their truth.

    score_run.py TRUTH.csv RUN.mzML

TRUTH.csv (written by tavix-synthetic-run) holds, per spectrum in file order, the true m/z of
each peak in the order of the spectrum's m/z array ('' for lock-mass and isotope peaks) and of
the precursor. The mzML is read with Python's own XML parser, base64 and zlib, independently of
the programs compared. Prints one line: ms1_rms ms2_rms precursor_rms (ppm).
"""
import base64
import zlib
import csv
import math
import struct
import sys
import xml.etree.ElementTree as ET

NS = '{http://psi.hupo.org/ms/mzml}'


def arrays(spectrum):
    """The m/z array of a spectrum element, decoded."""
    for array in spectrum.iter(NS + 'binaryDataArray'):
        terms = {p.get('accession') for p in array.findall(NS + 'cvParam')}
        if 'MS:1000514' not in terms:
            continue
        data = base64.b64decode(array.find(NS + 'binary').text or '')
        if 'MS:1000574' in terms:
            data = zlib.decompress(data)
        size, code = (8, 'd') if 'MS:1000523' in terms else (4, 'f')
        return list(struct.unpack('<%d%s' % (len(data) // size, code), data))
    return []


def precursor_mz(spectrum):
    for ion in spectrum.iter(NS + 'selectedIon'):
        for p in ion.findall(NS + 'cvParam'):
            if p.get('accession') == 'MS:1000744':
                return float(p.get('value'))
    return None


def main():
    truth_path, run_path = sys.argv[1], sys.argv[2]
    truth = {}
    with open(truth_path) as f:
        for row in csv.reader(f):
            if row[0] == 'spectrum':
                continue
            truth.setdefault(int(row[0]), []).append(row)
    sums = {'1': [0.0, 0], '2': [0.0, 0], 'p': [0.0, 0]}
    index = 0
    for _, element in ET.iterparse(run_path):
        if element.tag != NS + 'spectrum':
            continue
        rows = truth[index]
        mz = arrays(element)
        level = rows[0][1]
        for row in rows:
            kind, position, true = row[2], int(row[3]), row[4]
            if not true:
                continue
            true = float(true)
            value = precursor_mz(element) if kind == 'precursor' else mz[position]
            error = (value - true) / true * 1e6
            key = 'p' if kind == 'precursor' else level
            sums[key][0] += error * error
            sums[key][1] += 1
        element.clear()
        index += 1
    rms = [math.sqrt(s / n) if n else float('nan') for s, n in (sums['1'], sums['2'], sums['p'])]
    print('%.4f %.4f %.4f' % tuple(rms))


if __name__ == '__main__':
    main()
