// TemporaryFolder: a new folder of its own under the system's temporary folder, removed with
// everything in it at the end of the scope.
//
//   const TemporaryFolder folder;
//   std::ofstream(folder.Path() / "points.csv") << "raw,reference\n";
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Tavix::Testing {

class TemporaryFolder {
 public:
  /// Attempts at a fresh random name before giving up: a clash is already unlikely once.
  static constexpr int kNameAttempts = 100;

  TemporaryFolder() {
    std::random_device entropy;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("tavix-test-" + std::to_string(entropy()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        m_path = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary folder");
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace Tavix::Testing
