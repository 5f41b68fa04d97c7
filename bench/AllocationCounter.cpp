// Replaced global operator new and delete, counting allocations per thread. The executable is
// linked with its dynamic symbols exported, so the dlopen'ed modules resolve operator new here.
#include "bench/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace Tavix::Bench {
namespace {

// Trivially initialised thread-local storage of the executable: reading it needs no guard and
// no allocation, so operator new may use it on any thread, from its first allocation on.
thread_local std::uint64_t t_allocationCount = 0;

// operator new's contract: never null; on failure call the new-handler until it succeeds or
// there is none, then throw. A request for 0 bytes still returns a unique pointer.
void* Allocate(std::size_t size) {
  ++t_allocationCount;
  const std::size_t bytes = size == 0 ? 1 : size;
  while (true) {
    if (void* memory = std::malloc(bytes)) return memory;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// aligned_alloc wants a size that is a multiple of the alignment.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  ++t_allocationCount;
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t bytes = size == 0 ? align : (size + align - 1) / align * align;
  while (true) {
    if (void* memory = std::aligned_alloc(align, bytes)) return memory;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

std::uint64_t ThreadAllocationCount() noexcept { return t_allocationCount; }

}  // namespace Tavix::Bench

using Tavix::Bench::Allocate;
using Tavix::Bench::AllocateAligned;

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
