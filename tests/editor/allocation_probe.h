#pragma once
// Watches the size of the largest single allocation made through operator new while it is
// alive. This test program replaces the global operator new for that purpose.
#include <cstddef>

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;
  size_t largest() const;
};
