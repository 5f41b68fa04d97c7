// Tests of the ELF check LoadModule makes before the loader maps a module file: truncated or
// damaged copies of the utilities module, and copies built for another platform, are refused
// with a framework exception naming the file, instead of faulting when the loader maps them.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Tavix/QMF/QMF.h"
#include "support/CatchException.h"
#include "support/LiveObjectTest.h"
#include "support/ModulePaths.h"
#include "support/TemporaryFolder.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IException;
using Bytes = std::vector<char>;

constexpr const char* kDamaged = "the module file is damaged or truncated";
constexpr const char* kOtherPlatform = "the module file is built for another platform";
constexpr const char* kOtherProcessor = "the module file is built for another processor";
// The length of the module's prefix that once crashed a host when it was loaded.
constexpr std::size_t kReportedTruncation = 20000;

Bytes ReadModule() {
  std::ifstream in(kUtilitiesModulePath, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Elf64_Ehdr HeaderOf(const Bytes& bytes) {
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

Elf64_Phdr ProgramHeaderOf(const Bytes& bytes, std::size_t index) {
  const Elf64_Ehdr header = HeaderOf(bytes);
  Elf64_Phdr segment;
  std::memcpy(&segment, bytes.data() + header.e_phoff + index * sizeof segment, sizeof segment);
  return segment;
}

/// Where the file's last segment ends: every byte before it is mapped from the file.
std::size_t EndOfSegments(const Bytes& bytes) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < HeaderOf(bytes).e_phnum; ++i) {
    const Elf64_Phdr segment = ProgramHeaderOf(bytes, i);
    end = std::max<std::size_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

/// The index of the first loadable segment.
std::size_t FirstLoadSegment(const Bytes& bytes) {
  std::size_t i = 0;
  while (ProgramHeaderOf(bytes, i).p_type != PT_LOAD) ++i;
  return i;
}

template <class Field>
void Patch(Bytes& bytes, std::size_t offset, Field value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

class ElfImageCheckTest : public LiveObjectTest {
 protected:
  void SetUp() override {
    LiveObjectTest::SetUp();
    m_module = ReadModule();
    ASSERT_GT(m_module.size(), kReportedTruncation) << "the module is smaller than expected";
    ASSERT_EQ(HeaderOf(m_module).e_ident[EI_CLASS], ELFCLASS64) << "a 64-bit module was expected";
  }

  /// Writes `bytes` as a module file and loads it; expects the refusal with `reasonPart`.
  void ExpectRefused(const std::string& description, const Bytes& bytes,
                     const std::string& reasonPart) {
    const std::string path = (m_folder.Path() / "Tavix.CCO.Utilities.so").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::size_t registeredBefore = QMF::GetRegisteredFactories().size();

    const CQMFPtr<IException> e = CatchFrameworkException([&] { QMF::LoadModule(path); });

    ASSERT_TRUE(e) << description << ": loaded";
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ModuleLoadFailed") << description;
    const std::string argument = e->GetArgument();
    EXPECT_EQ(argument.rfind(path + ": " + reasonPart, 0), 0u) << description << ": " << argument;
    EXPECT_NE(e->GetMessage().find(path), std::string::npos) << description;
    EXPECT_EQ(QMF::GetRegisteredFactories().size(), registeredBefore) << description;
  }

  Bytes m_module;
  TemporaryFolder m_folder;
};

TEST_F(ElfImageCheckTest, TruncatedModuleFilesAreRefusedAsDamagedOrTruncated) {
  struct TestCase {
    const char* description;
    std::size_t length;  // the bytes of the module kept
  };
  const TestCase kCases[] = {
      // Cut inside the identification bytes, and inside the rest of the ELF header.
      {"inside the identification", EI_NIDENT - 4},
      {"inside the ELF header", sizeof(Elf64_Ehdr) - 1},
      // The header alone: its program headers lie beyond the end.
      {"after the ELF header", sizeof(Elf64_Ehdr)},
      // Program headers complete, segments cut: the prefix a host once crashed on, and the
      // shortest cut of the last segment.
      {"the first 20,000 bytes", kReportedTruncation},
      {"one byte short of the last segment", EndOfSegments(m_module) - 1},
  };
  for (const TestCase& c : kCases) {
    ExpectRefused(c.description, Bytes(m_module.data(), m_module.data() + c.length), kDamaged);
  }
}

TEST_F(ElfImageCheckTest, ModuleFilesWithInconsistentHeadersAreRefused) {
  const std::size_t firstLoad = FirstLoadSegment(m_module);
  const std::size_t firstLoadHeader = HeaderOf(m_module).e_phoff + firstLoad * sizeof(Elf64_Phdr);
  struct TestCase {
    const char* description;
    std::function<void(Bytes&)> damage;  // what is changed in a complete copy
    const char* reasonPart;              // how the refusal begins
  };
  const TestCase kCases[] = {
      // Built for another platform: another class, byte order or processor.
      {"32-bit class", [](Bytes& b) { b[EI_CLASS] = ELFCLASS32; }, kOtherPlatform},
      {"big-endian byte order", [](Bytes& b) { b[EI_DATA] = ELFDATA2MSB; }, kOtherPlatform},
      {"another machine",
       [](Bytes& b) {
         const Elf64_Half other = HeaderOf(b).e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
         Patch(b, offsetof(Elf64_Ehdr, e_machine), other);
       },
       kOtherProcessor},
      // Program headers beyond the end of the file, or of a size no program header has.
      {"program headers beyond the file",
       [](Bytes& b) { Patch(b, offsetof(Elf64_Ehdr, e_phoff), Elf64_Off{b.size()}); }, kDamaged},
      {"program header table wrapping around",
       [](Bytes& b) { Patch(b, offsetof(Elf64_Ehdr, e_phoff), ~Elf64_Off{0}); }, kDamaged},
      {"program header size",
       [](Bytes& b) {
         Patch(b, offsetof(Elf64_Ehdr, e_phentsize), Elf64_Half{sizeof(Elf64_Phdr) + 8});
       },
       kDamaged},
      // A loadable segment that claims more of the file than there is.
      {"segment beyond the file",
       [&](Bytes& b) {
         Patch(b, firstLoadHeader + offsetof(Elf64_Phdr, p_filesz), Elf64_Xword{b.size() + 1});
       },
       kDamaged},
      {"segment offset wrapping around",
       [&](Bytes& b) { Patch(b, firstLoadHeader + offsetof(Elf64_Phdr, p_offset), ~Elf64_Off{0}); },
       kDamaged},
  };
  for (const TestCase& c : kCases) {
    Bytes damaged = m_module;
    c.damage(damaged);
    ExpectRefused(c.description, damaged, c.reasonPart);
  }
}

}  // namespace
}  // namespace Tavix::Testing
