// tavix-synthetic-run: writes the seeded synthetic run of the tests into a folder, for the
// side-by-side benchmark and the README's example.
//
//   tavix-synthetic-run OUTDIR [SEED [MS1_SPECTRA [LOCK_NOISE_PPM]]]
//
// OUTDIR/run.mzML         the run (MS1 and MS2 spectra, drift of several ppm)
// OUTDIR/lock-masses.csv  its lock masses, name,mz
// OUTDIR/lock-masses-openms.csv  the same as "m/z,ms level,charge" lines
// OUTDIR/truth.csv        spectrum,msLevel,kind,position,trueMz: the true m/z of every peak in
//                         the order of its spectrum's m/z array, and of every precursor ('' for
//                         lock-mass and isotope peaks)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "SyntheticRun.h"
#include "SyntheticRunMzml.h"
#include "host/text/NumberText.h"

namespace {

using namespace Tavix::Host;
using namespace Tavix::Host::Testing;

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::cerr << "tavix-synthetic-run: cannot write " << path.string() << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::cerr << "usage: tavix-synthetic-run OUTDIR [SEED [MS1_SPECTRA [LOCK_NOISE_PPM]]]\n";
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  SyntheticRunSettings settings;
  if (argc > 2) settings.seed = std::strtoull(argv[2], nullptr, 10);
  if (argc > 3) settings.ms1Spectra = std::strtoull(argv[3], nullptr, 10);
  if (argc > 4) settings.lockNoisePpm = std::strtod(argv[4], nullptr);
  const SyntheticRun run = MakeSyntheticRun(settings);
  std::filesystem::create_directories(folder);

  std::string locks = "# the synthetic run's lock masses: the ESI tuning-mix ions\nname,mz\n";
  std::string openms;
  for (const LockMass& lock : run.locks) {
    locks += lock.name + "," + FormatShortest(lock.mz) + "\n";
    openms += FormatShortest(lock.mz) + ",1,1\n";
  }
  std::string truth = "spectrum,msLevel,kind,position,trueMz\n";
  for (std::size_t s = 0; s < run.spectra.size(); ++s) {
    const SyntheticSpectrum& spectrum = run.spectra[s];
    const std::string head = std::to_string(s) + "," + std::to_string(spectrum.msLevel) + ",";
    for (std::size_t i = 0; i < spectrum.trueMz.size(); ++i) {
      truth +=
          head + "peak," + std::to_string(i) + "," +
          (std::isnan(spectrum.trueMz[i]) ? std::string() : FormatShortest(spectrum.trueMz[i])) +
          "\n";
    }
    if (spectrum.msLevel > 1) {
      truth += head + "precursor,0," + FormatShortest(spectrum.precursorTrueMz) + "\n";
    }
  }
  const bool ok = WriteFile(folder / "run.mzML", SyntheticRunMzml(run)) &&
                  WriteFile(folder / "lock-masses.csv", locks) &&
                  WriteFile(folder / "lock-masses-openms.csv", openms) &&
                  WriteFile(folder / "truth.csv", truth);
  return ok ? 0 : 1;
}
