// How the reference components report failures: framework exceptions, with numbers written so
// that they read back to the same double.
#pragma once

#include <string>

namespace Tavix::CCO::Transformation {

/// Framework exception ids the components use.
inline constexpr const char* kInvalidArgumentId = "Tavix.QMF.Exception.InvalidArgument";
inline constexpr const char* kInvalidOperationId = "Tavix.QMF.Exception.InvalidOperation";
inline constexpr const char* kArgumentCountId = "Tavix.QMF.Exception.ArgumentCountMismatch";

/// Throws the framework exception `id` (component "QMF") with `argument` as its argument text.
[[noreturn]] void ThrowFailure(const char* sourceFile, int line, const std::string& function,
                               const char* id, const std::string& argument);

/// The shortest text that reads back to `value` ("nan", "inf" and "-inf" for the others).
std::string FormatReal(double value);

/// The same digits in positional notation, as a person writes bounds ("100000", not "1e+05"),
/// for magnitudes from 1e-6 up to 1e21; others as FormatReal writes them.
std::string FormatPositionalReal(double value);

}  // namespace Tavix::CCO::Transformation
