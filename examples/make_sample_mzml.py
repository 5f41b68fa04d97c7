#!/usr/bin/env python3
"""Writes the sample peak list (esi-tuning-mix-peaks.csv) as an indexed mzML 1.1 run of one
spectrum: the peaks' flight times as a "flight time" non-standard data array (64-bit, zlib) and
their intensities (32-bit), with a total-ion chromatogram of that one scan.

    python3 examples/make_sample_mzml.py > examples/esi-tuning-mix-peaks.mzML
"""
import base64
import hashlib
import pathlib
import struct
import sys
import zlib

HERE = pathlib.Path(__file__).resolve().parent
# The scan's start time: one minute into the acquisition.
SCAN_START_MINUTES = 1.0
SECONDS_PER_MINUTE = 60.0


def read_peaks():
    peaks = []
    for line in (HERE / "esi-tuning-mix-peaks.csv").read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if not line or line.startswith("raw"):
            continue
        raw, intensity = line.split(",")
        peaks.append((float(raw), float(intensity)))
    return peaks


def encode(values, fmt, compress):
    data = b"".join(struct.pack("<" + fmt, v) for v in values)
    if compress:
        data = zlib.compress(data, 9)
    return base64.b64encode(data).decode("ascii")


def array(text, cv_params):
    lines = [f'          <binaryDataArray encodedLength="{len(text)}">']
    lines += [f"            {p}" for p in cv_params]
    lines += [f"            <binary>{text}</binary>", "          </binaryDataArray>"]
    return lines


def main():
    peaks = read_peaks()
    times = encode([t for t, _ in peaks], "d", True)
    intensities = encode([i for _, i in peaks], "f", False)
    tic_times = encode([SCAN_START_MINUTES * SECONDS_PER_MINUTE], "d", False)
    tic_intensities = encode([sum(i for _, i in peaks)], "f", False)
    ms = 'cvRef="MS"'
    head = f"""<?xml version="1.0" encoding="utf-8"?>
<indexedmzML xmlns="http://psi.hupo.org/ms/mzml" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://psi.hupo.org/ms/mzml http://psidev.info/files/ms/mzML/xsd/mzML1.1.2_idx.xsd">
<mzML xmlns="http://psi.hupo.org/ms/mzml" version="1.1.0" id="esi-tuning-mix-peaks">
  <cvList count="2">
    <cv id="MS" fullName="Proteomics Standards Initiative Mass Spectrometry Ontology" version="4.1.0" URI="https://raw.githubusercontent.com/HUPO-PSI/psi-ms-CV/master/psi-ms.obo"/>
    <cv id="UO" fullName="Unit Ontology" version="09:04:2014" URI="https://raw.githubusercontent.com/bio-ontology-research-group/unit-ontology/master/unit.obo"/>
  </cvList>
  <fileDescription>
    <fileContent>
      <cvParam {ms} accession="MS:1000579" name="MS1 spectrum"/>
      <cvParam {ms} accession="MS:1000127" name="centroid spectrum"/>
    </fileContent>
  </fileDescription>
  <softwareList count="1">
    <software id="make_sample_mzml" version="1.0">
      <cvParam {ms} accession="MS:1000799" name="custom unreleased software tool" value="examples/make_sample_mzml.py"/>
    </software>
  </softwareList>
  <instrumentConfigurationList count="1">
    <instrumentConfiguration id="IC1">
      <cvParam {ms} accession="MS:1000031" name="instrument model"/>
      <componentList count="3">
        <source order="1">
          <cvParam {ms} accession="MS:1000073" name="electrospray ionization"/>
        </source>
        <analyzer order="2">
          <cvParam {ms} accession="MS:1000084" name="time-of-flight"/>
        </analyzer>
        <detector order="3">
          <cvParam {ms} accession="MS:1000114" name="microchannel plate detector"/>
        </detector>
      </componentList>
    </instrumentConfiguration>
  </instrumentConfigurationList>
  <dataProcessingList count="1">
    <dataProcessing id="peak_list">
      <processingMethod order="0" softwareRef="make_sample_mzml">
        <cvParam {ms} accession="MS:1000035" name="peak picking"/>
      </processingMethod>
    </dataProcessing>
  </dataProcessingList>
  <run id="esi-tuning-mix" defaultInstrumentConfigurationRef="IC1">
    <spectrumList count="1" defaultDataProcessingRef="peak_list">
"""
    spectrum = [
        f'      <spectrum index="0" id="scan=1" defaultArrayLength="{len(peaks)}">',
        f'        <cvParam {ms} accession="MS:1000511" name="ms level" value="1"/>',
        f'        <cvParam {ms} accession="MS:1000579" name="MS1 spectrum"/>',
        f'        <cvParam {ms} accession="MS:1000127" name="centroid spectrum"/>',
        f'        <cvParam {ms} accession="MS:1000130" name="positive scan"/>',
        '        <scanList count="1">',
        f'          <cvParam {ms} accession="MS:1000795" name="no combination"/>',
        "          <scan>",
        f'            <cvParam {ms} accession="MS:1000016" name="scan start time" value="{SCAN_START_MINUTES}" unitCvRef="UO" unitAccession="UO:0000031" unitName="minute"/>',
        "          </scan>",
        "        </scanList>",
        '        <binaryDataArrayList count="2">',
    ]
    spectrum += array(times, [
        f'<cvParam {ms} accession="MS:1000523" name="64-bit float"/>',
        f'<cvParam {ms} accession="MS:1000574" name="zlib compression"/>',
        f'<cvParam {ms} accession="MS:1000786" name="non-standard data array" value="flight time" unitCvRef="UO" unitAccession="UO:0000150" unitName="nanosecond"/>',
    ])
    spectrum += array(intensities, [
        f'<cvParam {ms} accession="MS:1000521" name="32-bit float"/>',
        f'<cvParam {ms} accession="MS:1000576" name="no compression"/>',
        f'<cvParam {ms} accession="MS:1000515" name="intensity array" unitCvRef="MS" unitAccession="MS:1000131" unitName="number of detector counts"/>',
    ])
    spectrum += ["        </binaryDataArrayList>", "      </spectrum>", "    </spectrumList>",
                 '    <chromatogramList count="1" defaultDataProcessingRef="peak_list">']
    chromatogram = [
        '      <chromatogram index="0" id="TIC" defaultArrayLength="1">',
        f'        <cvParam {ms} accession="MS:1000235" name="total ion current chromatogram"/>',
        '        <binaryDataArrayList count="2">',
    ]
    chromatogram += array(tic_times, [
        f'<cvParam {ms} accession="MS:1000523" name="64-bit float"/>',
        f'<cvParam {ms} accession="MS:1000576" name="no compression"/>',
        f'<cvParam {ms} accession="MS:1000595" name="time array" unitCvRef="UO" unitAccession="UO:0000010" unitName="second"/>',
    ])
    chromatogram += array(tic_intensities, [
        f'<cvParam {ms} accession="MS:1000521" name="32-bit float"/>',
        f'<cvParam {ms} accession="MS:1000576" name="no compression"/>',
        f'<cvParam {ms} accession="MS:1000515" name="intensity array" unitCvRef="MS" unitAccession="MS:1000131" unitName="number of detector counts"/>',
    ])
    chromatogram += ["        </binaryDataArrayList>", "      </chromatogram>", "    </chromatogramList>",
                     "  </run>", "</mzML>", ""]
    text = head
    spectrum_offset = len(text.encode()) + 6
    text += "\n".join(spectrum) + "\n"
    chromatogram_offset = len(text.encode()) + 6
    text += "\n".join(chromatogram)
    index_offset = len(text.encode())
    text += ('<indexList count="2">\n'
             f'  <index name="spectrum">\n    <offset idRef="scan=1">{spectrum_offset}</offset>\n  </index>\n'
             f'  <index name="chromatogram">\n    <offset idRef="TIC">{chromatogram_offset}</offset>\n  </index>\n'
             f"</indexList>\n<indexListOffset>{index_offset}</indexListOffset>\n<fileChecksum>")
    text += hashlib.sha1(text.encode()).hexdigest() + "</fileChecksum>\n</indexedmzML>\n"
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
