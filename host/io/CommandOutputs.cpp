// CommandOutputs: the files one command reads and writes, and the order in which they change.
#include "host/io/CommandOutputs.h"

#include <stdexcept>
#include <utility>

#include "Tavix/QMF/CQMF.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

/// How messages name the object framework's reference-count log.
constexpr const char* kRefCountLogName = "TAVIX_QMF_REFCOUNT_LOG";

}  // namespace

void CommandOutputs::Reads(std::string option, std::string path) {
  m_inputs.push_back({std::move(option), std::move(path)});
}

void CommandOutputs::Writes(std::string option, std::string path) {
  m_outputs.push_back({{std::move(option), std::move(path)}, std::nullopt});
}

void CommandOutputs::RefuseConflicts() const {
  RefuseTwoReadsOfStandardInput(m_inputs);
  std::vector<std::string> inputPaths;
  for (const NamedFile& input : m_inputs) inputPaths.push_back(input.path);
  std::vector<NamedFile> outputs;
  for (const Output& output : m_outputs) {
    RefuseOutputThatIsAnInput(output.name.option, output.name.path, inputPaths);
    outputs.push_back(output.name);
  }
  // The log appends to its file at every event of the framework's objects: into an input it
  // would change what is read, into an output it would be lost or break it.
  if (const std::string log = QMF::GetRefCountLogFile(); !log.empty()) {
    RefuseOutputThatIsAnInput(kRefCountLogName, log, inputPaths);
    outputs.push_back({kRefCountLogName, log});
  }
  RefuseOutputsOverOneAnother(outputs);
}

OutputFile& CommandOutputs::Open(std::string_view option) {
  for (Output& output : m_outputs) {
    if (output.name.option != option) continue;
    output.file.emplace(output.name.path, m_warn);
    return *output.file;
  }
  throw std::logic_error("the output " + std::string(option) + " was not named");
}

void CommandOutputs::WriteWhole(std::string_view option, std::string_view content) {
  OutputFile& file = Open(option);
  file.Write(content);
  file.Flush();
}

void CommandOutputs::CommitAfter(std::ostream& out) {
  out.flush();
  if (!out) throw DataError("cannot write the output");
  for (Output& output : m_outputs) {
    if (output.file) output.file->Commit();
  }
}

}  // namespace Tavix::Host
