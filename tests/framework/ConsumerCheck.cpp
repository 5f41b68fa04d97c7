// A host-side translation unit that includes only the two umbrella headers and links only the
// framework and interface libraries: it compiles, links and runs, or the public surface is
// incomplete. It exits with 0 when every use below behaves, with 1 otherwise.
#include <Tavix/CCO/CCO.h>
#include <Tavix/QMF/QMF.h>

#include <cstdio>
#include <string>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "consumer check failed: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  using namespace Tavix;

  const QMF::CQMFPtr<QMF::IString> text = QMF::String::Create("Tavix");
  const QMF::CQMFPtr<QMF::IObject> object(text);
  const QMF::CQMFDynPtr<QMF::IComparable> comparable(object);
  if (!comparable || comparable->CompareTo(QMF::String::Create("Tavix")) != 0) {
    return Fail("boxed string cross-cast and comparison");
  }
  // A cross-cast to a calibration interface the string lacks, through the interface library.
  if (QMF::CQMFDynPtr<CCO::ICalibrationTransformator>(object)) {
    return Fail("a string is no transformator");
  }
  if (QMF::GuidToString(CCO::RawBoundsCheckerClassId()) !=
      "{7F6CA5E5-0016-477C-98B9-33AE70219EF9}") {
    return Fail("class identifier of the interface library");
  }
  try {
    QMF::CreateQMFObjectWithArgs(CCO::RawBoundsCheckerClassId(), CCO::kComponentVersion, {});
    return Fail("no module is loaded, so no class can be created");
  } catch (const QMF::CQMFPtr<QMF::IException>& e) {
    if (e->GetId() != "Tavix.QMF.Exception.ClassNotRegistered")
      return Fail(e->GetMessage().c_str());
  }
  const _Bool found(true);
  if (!found) return Fail("_Bool conversion");
  return 0;
}
