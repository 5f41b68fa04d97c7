// Reading a points file of a million lines with the host's reader, against the floor of reading
// the same file and parsing both numbers of each line with std::from_chars.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchCounters.h"
#include "bench/BenchEnvironment.h"
#include "bench/PairedTiming.h"
#include "bench/TofData.h"
#include "host/report/PointsFile.h"

namespace Tavix::Bench {
namespace {

/// Goal: the reader costs at most 1.5 times the bare parse per line.
constexpr double kReadGoal = 1.5;
/// Points in the generated file.
constexpr std::size_t kLineCount = 1000000;
/// Lines before the points: a comment and the header.
constexpr std::size_t kLinesBeforePoints = 2;
/// Room for one number in the shortest text that reads back to the same double.
constexpr std::size_t kNumberTextSize = 32;
/// Bytes the floor reads per system call, as the host's reader does at most.
constexpr std::size_t kFloorChunkSize = 128 * 1024;

void AppendNumber(std::string& text, double value) {
  char number[kNumberTextSize];
  const std::to_chars_result result = std::to_chars(number, number + sizeof number, value);
  text.append(number, result.ptr);
}

/// The points of the TOF1 benchmark law in a file of a fresh temporary folder, removed with the
/// object.
class PointsFile {
 public:
  PointsFile() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tavix-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_directory = pattern;
    m_path = m_directory + "/points.csv";
    const CalibrationPoints points = MakeTof1Points(kBenchTof1, kLineCount);
    std::string text = "# TOF1 benchmark law\nraw,reference\n";
    for (std::size_t i = 0; i < points.raw.size(); ++i) {
      AppendNumber(text, points.raw[i]);
      text += ',';
      AppendNumber(text, points.referenceMasses[i]);
      text += '\n';
    }
    std::ofstream file(m_path, std::ios::binary);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + m_path);
  }
  ~PointsFile() {
    std::remove(m_path.c_str());
    std::remove(m_directory.c_str());
  }
  PointsFile(const PointsFile&) = delete;
  PointsFile& operator=(const PointsFile&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_directory;
  std::string m_path;
};

const PointsFile& File() {
  static const PointsFile file;
  return file;
}

/// Parses one "raw,reference" line into `points`, the floor's whole per-line work.
void ParseLine(const char* begin, const char* end, std::size_t line, Host::PointTable& points) {
  Host::CalibrationPoint point;
  point.line = line;
  const std::from_chars_result raw = std::from_chars(begin, end, point.raw);
  if (raw.ec != std::errc() || raw.ptr == end || *raw.ptr != ',') {
    throw std::runtime_error("floor: bad raw value at line " + std::to_string(line));
  }
  const std::from_chars_result reference = std::from_chars(raw.ptr + 1, end, point.referenceMass);
  if (reference.ec != std::errc() || reference.ptr != end) {
    throw std::runtime_error("floor: bad reference at line " + std::to_string(line));
  }
  points.AddRead(point.raw, point.referenceMass, point.line);
}

/// The floor: the file read in chunks, each line found with memchr and both numbers parsed with
/// std::from_chars into the same table of points, growing the same way. It knows the file's
/// layout (two lines before the points, no comments, spaces or other line ends) and checks
/// nothing else.
Host::PointTable FloorRead(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw std::runtime_error("cannot open " + path);
  const std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kFloorChunkSize);
  Host::PointTable points;
  std::size_t kept = 0;
  std::size_t line = 0;
  while (true) {
    const ssize_t count = ::read(descriptor, buffer.get() + kept, kFloorChunkSize - kept);
    if (count <= 0) break;
    const char* begin = buffer.get();
    const char* const end = buffer.get() + kept + static_cast<std::size_t>(count);
    while (const auto* newline = static_cast<const char*>(
               std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)))) {
      if (++line > kLinesBeforePoints) ParseLine(begin, newline, line, points);
      begin = newline + 1;
    }
    kept = static_cast<std::size_t>(end - begin);
    std::memmove(buffer.get(), begin, kept);
  }
  ::close(descriptor);
  return points;
}

void BM_ReadPoints_vs_FromCharsFloor(benchmark::State& state) {
  std::string path;
  if (!Prepare(state, [&] {
        path = File().Path();
        const Host::PointTable read = Host::ReadPoints(path);
        const Host::PointTable floor = FloorRead(path);
        if (read.size() != kLineCount || floor.size() != kLineCount) {
          throw std::runtime_error("the reader and the floor read different counts");
        }
        for (std::size_t i = 0; i < kLineCount; ++i) {
          if (read[i].raw != floor[i].raw || read[i].referenceMass != floor[i].referenceMass ||
              read[i].line != floor[i].line) {
            throw std::runtime_error("the reader and the floor differ at point " +
                                     std::to_string(i));
          }
        }
      })) {
    return;
  }
  RunPaired(
      state, kLineCount, kReadGoal,
      [&] { benchmark::DoNotOptimize(Host::ReadPoints(path).raws.data()); },
      [&] { benchmark::DoNotOptimize(FloorRead(path).raws.data()); });
}
BENCHMARK(BM_ReadPoints_vs_FromCharsFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Tavix::Bench
