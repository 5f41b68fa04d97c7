// SharedReal: a double that several threads may read and write at once.
#pragma once

#include <atomic>

namespace Tavix::CCO::Transformation {

/// Constants objects are shared between a calibration function and whoever asked for them, and
/// may be read by a conversion on one thread while another sets them; an atomic double makes
/// that well defined. Relaxed order: each constant is a value on its own, and no other memory is
/// published through it. Copying copies the value.
class SharedReal {
 public:
  explicit SharedReal(double value) noexcept : m_value(value) {}
  SharedReal(const SharedReal& other) noexcept : m_value(other.Get()) {}
  SharedReal& operator=(const SharedReal&) = delete;

  double Get() const noexcept { return m_value.load(std::memory_order_relaxed); }
  void Set(double value) noexcept { m_value.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<double> m_value;
};

}  // namespace Tavix::CCO::Transformation
