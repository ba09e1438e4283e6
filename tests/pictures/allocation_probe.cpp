// Replaces the global operator new of the test program to record the largest single request, so
// tests can show that a crafted header does not make the decoders allocate for it.
#include <atomic>
#include <cstdlib>
#include <new>

#include "picture_test_helpers.h"

namespace {
std::atomic<std::size_t> largest{0};

void* allocate(std::size_t size) {
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace harvelo::pictures::test {
void resetLargestAllocation() { largest = 0; }
std::size_t largestAllocation() { return largest; }
}  // namespace harvelo::pictures::test
