#pragma once
// A read-only copy of a byte string whose last byte is the last readable byte before a page
// the process may not touch, so that a reader that looks even one byte past the data faults
// there and then, in every build (not only where a sanitizer watches the heap).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

class GuardedBytes {
 public:
  explicit GuardedBytes(const std::vector<uint8_t>& bytes) : size_(bytes.size()) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t dataPages = (size_ + page - 1) / page;  // none for an empty string
    length_ = (dataPages + 1) * page;
    void* start = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
    if (start == MAP_FAILED) throw std::runtime_error("no memory for a guarded copy");
    base_ = static_cast<uint8_t*>(start);
    uint8_t* guard = base_ + dataPages * page;
    data_ = guard - size_;
    if (size_ > 0) std::memcpy(data_, bytes.data(), size_);
    if (mprotect(guard, page, PROT_NONE) != 0 ||
        (dataPages > 0 && mprotect(base_, dataPages * page, PROT_READ) != 0)) {
      munmap(base_, length_);
      throw std::runtime_error("the guard page could not be set up");
    }
  }
  ~GuardedBytes() { munmap(base_, length_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  size_t length_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};
