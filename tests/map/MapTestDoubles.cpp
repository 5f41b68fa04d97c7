// Test doubles of the map tests.
#include "map/MapTestDoubles.h"

#include <stdexcept>

namespace Tavix::Testing {

// Supplies the keys, type records and recording map that the map tests run on. Keys differ only in
// their first field, and type records come in a plain and a comparable kind. The recording map's
// hooks all end in Record, which logs the map's state at that moment and only then throws if told
// to, so the log also holds the failing hook.
QMF_GUID Key(std::uint32_t n) { return QMF_GUID(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

TypePtr PlainType(const std::string& name) {
  return QMF::Type::Create(name, "Tavix.Testing", "", Key(0), nullptr, nullptr);
}

ComparableType::~ComparableType() = default;

TypePtr ComparableType::Create(const std::string& name) {
  return TypePtr(new ComparableType(name));
}

CQMFPtr<QMF::IObject> ComparableType::Clone() const {
  return CQMFPtr<QMF::IObject>(new ComparableType(*this));
}

std::int32_t ComparableType::CompareTo(CQMFPtr<QMF::IObject> other) const {
  ++compareToCalls;
  const TypePtr type(other);
  // Without a type record to compare with, this one counts as the greater.
  if (!type) return 1;
  return m_name.compare(type->GetFullName());
}

// The log and throwingHook are not passed on: a copy starts with an empty log and no failing hook.
RecordingMap::RecordingMap(const RecordingMap& other)
    : QMF::IObject(other),
      QMF::Collections::IEnumerable<QMF::Collections::GuidTypePair>(other),
      QMF::Collections::ICollection<QMF::Collections::GuidTypePair>(other),
      QMF::Collections::IMap<QMF_GUID, TypePtr>(other),
      CQMF(other),
      GuidTypeMap(other) {}

RecordingMap::~RecordingMap() = default;

CQMFPtr<QMF::IObject> RecordingMap::Clone() const {
  return CQMFPtr<QMF::IObject>(new RecordingMap(*this));
}

void RecordingMap::Record(const char* hook, const QMF_GUID* key,
                          const std::vector<std::string>& values) {
  std::string line = hook;
  if (key != nullptr) line += " " + std::to_string(key->Data1);
  for (const std::string& value : values) line += " " + value;
  line += " #" + std::to_string(GetCount());
  if (key != nullptr) {
    TypePtr stored;
    line += " @" + (TryGetValue(*key, stored) ? Name(stored) : std::string("-"));
  }
  log.push_back(line);
  // An empty throwingHook equals no hook name, so nothing throws by default.
  if (throwingHook == hook) throw std::runtime_error(std::string(hook) + " failed");
}

}  // namespace Tavix::Testing
