// QMF_GUID: the framework's 128-bit identifier of classes and types.
//
//   const Tavix::QMF_GUID id(0xF8685400, 0x4C27, 0x424A, 0x9D, 0x4E, 0x9F, 0x02, 0xD2, 0xEE, 0x53, 0xCA);
//   std::string text = Tavix::QMF::GuidToString(id);  // "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Tavix/QMF/Export.h"

namespace Tavix {

/// A 16-byte identifier laid out as one 32-bit, two 16-bit and eight 8-bit fields, in the order
/// of its text form. Ordered field by field, which is the order of every GUID-keyed map.
struct TAVIX_QMF_VALUE_API QMF_GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  /// The all-zero identifier.
  QMF_GUID() noexcept;
  QMF_GUID(const QMF_GUID& other) noexcept;
  QMF_GUID(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::uint8_t b0, std::uint8_t b1,
           std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5, std::uint8_t b6,
           std::uint8_t b7) noexcept;

  /// Copies the 16 bytes as four 32-bit words. Out of line: component modules export their copy.
  QMF_GUID& operator=(const QMF_GUID& other);

  bool operator==(const QMF_GUID& other) const noexcept;
  bool operator!=(const QMF_GUID& other) const noexcept { return !(*this == other); }
  /// Strict weak order: Data1, then Data2, Data3 and the bytes of Data4, each compared unsigned.
  bool operator<(const QMF_GUID& other) const noexcept;
};

static_assert(sizeof(QMF_GUID) == 16, "QMF_GUID must stay exactly 16 bytes");

namespace QMF {

/// Upper-case registry form with braces: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
TAVIX_QMF_API std::string GuidToString(const QMF_GUID& guid);

/// Reads the registry form, with or without braces. Returns false, leaving `guid` alone, on any
/// other text.
TAVIX_QMF_API bool TryParseGuid(std::string_view text, QMF_GUID& guid);

}  // namespace QMF
}  // namespace Tavix
