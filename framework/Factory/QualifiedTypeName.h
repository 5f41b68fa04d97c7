// QualifiedTypeName: the parts of a qualified type name "TypeName, Library, Version=x, ...".
#pragma once

#include <string>

namespace Tavix::QMF::Factory {

struct QualifiedTypeName {
  std::string typeName;
  std::string library;  ///< empty when the name has no second comma
  std::string version;  ///< empty when there is no "Version=" after the second comma
};

/// Splits `text` after removing every space (character 32 only; other white space stays). The
/// type name runs to the first comma. The library is the text between the first and the second
/// comma; without a second comma the rest is ignored. The version follows the first "Version="
/// after the second comma, up to the next comma or the end.
QualifiedTypeName ParseQualifiedTypeName(const std::string& text);

}  // namespace Tavix::QMF::Factory
