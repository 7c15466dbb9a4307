/*
 * Replaces the global allocation operators with ones built on malloc and free that, while an
 * AllocationProbe is alive, keep the largest size asked for.
 */
#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> watching{false};
std::atomic<size_t> largestRequest{0};

void* allocate(size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    size_t seen = largestRequest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop also ends once another thread has stored a size
    // at least as large.
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
  }
  // malloc(0) may return null, which would be taken for a failure here.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

AllocationProbe::AllocationProbe() {
  largestRequest = 0;
  watching = true;
}

AllocationProbe::~AllocationProbe() { watching = false; }

size_t AllocationProbe::largest() const { return largestRequest.load(); }

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
