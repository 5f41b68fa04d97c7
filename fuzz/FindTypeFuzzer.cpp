// Fuzz target for the qualified-name lookup of the module's ClassFactory (FindType and
// CreateInstance by name), on a factory built in-process: every input is a name, and the
// factory's answer must be the one a direct reading of the name's rules gives, with no object
// left alive afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tavix/QMF/QMF.h"
#include "framework/Factory/ClassFactory.h"

namespace {

using Tavix::QMF::CQMFPtr;
using Tavix::QMF::IObjectFactory;
using Tavix::QMF::IType;

// What the factory accepts: the library of its own type record and the module's version.
const std::string kAcceptedLibrary = "Tavix.CCO.Transformation";
const std::string kAcceptedVersion = "2.1.73.0";
const std::string kVersionTag = "Version=";
// The full names of the two registered component types.
const std::string kTypeNames[] = {"Tavix.CCO.Utilities.CalibrationTOFUtilities",
                                  "Tavix.CCO.Utilities.CalibrationUtilities"};

/// The full name FindType must find for `name`, or empty for none, read straight from the rules:
/// spaces (character 32 only) removed; the type name up to the first comma; the library between
/// the first and the second comma (none without a second comma); the version after the first
/// "Version=" past the second comma, up to the next comma; a non-empty library or version must be
/// the accepted one; then the type name must equal a registered full name exactly.
std::string ExpectedFullName(const std::string& name) {
  std::string text;
  for (const char c : name) {
    if (c != ' ') text += c;
  }
  std::string typeName = text;
  std::string library;
  std::string version;
  const std::size_t first = text.find(',');
  if (first != std::string::npos) {
    typeName = text.substr(0, first);
    const std::size_t second = text.find(',', first + 1);
    if (second != std::string::npos) {
      library = text.substr(first + 1, second - first - 1);
      const std::size_t tag = text.find(kVersionTag, second + 1);
      if (tag != std::string::npos) {
        const std::size_t start = tag + kVersionTag.size();
        const std::size_t end = text.find(',', start);
        version = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      }
    }
  }
  if (!library.empty() && library != kAcceptedLibrary) return "";
  if (!version.empty() && version != kAcceptedVersion) return "";
  for (const std::string& full : kTypeNames) {
    if (typeName == full) return full;
  }
  return "";
}

[[noreturn]] void Fail(const std::string& what, const std::string& name) {
  std::fprintf(stderr, "FindType(\"%s\"): %s\n", name.c_str(), what.c_str());
  std::abort();
}

const IObjectFactory& Factory() {
  // Built once: the factory and its two type records live for the whole run.
  static const CQMFPtr<IObjectFactory>* factory =
      new CQMFPtr<IObjectFactory>(Tavix::QMF::Factory::ClassFactory::CreateObject());
  return **factory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const IObjectFactory& factory = Factory();
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::size_t liveBefore = Tavix::QMF::GetLiveObjectCount();
  {
    const std::string expected = ExpectedFullName(name);
    const CQMFPtr<IType> type = factory.FindType(name);
    const std::string found = type ? type->GetFullName() : std::string();
    if (found != expected) Fail("found \"" + found + "\", expected \"" + expected + "\"", name);

    // Creation by name agrees with the lookup.
    const CQMFPtr<Tavix::QMF::IObject> object = factory.CreateInstance(name);
    const std::string created = object ? object->GetType()->GetFullName() : std::string();
    if (created != expected) Fail("CreateInstance made \"" + created + "\"", name);
  }
  if (Tavix::QMF::GetLiveObjectCount() != liveBefore) Fail("objects left alive", name);
  return 0;
}
