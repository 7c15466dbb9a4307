#pragma once
// Little-endian reads from a buffer and writes to a growing buffer.
//
// ByteReader keeps the end-of-file rules of a stdio stream, which the map readers' checks are
// written against:
//   - getByte() returns 0 ... 255, or -1 once the data is used up;
//   - read16() and read32() return the signed value, or -1 when fewer bytes are left than
//     they need (the bytes that were left are consumed);
//   - atEnd() becomes true only when a read ran short, not when a read stops exactly at the
//     last byte, so a stored -1 read whole is told apart from a short read by atEnd().
#include <cstddef>
#include <cstdint>
#include <vector>

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  int getByte() {
    if (pos_ < size_) return data_[pos_++];
    end_ = true;
    return -1;
  }

  int read16() {
    if (size_ - pos_ < 2) return shortRead();
    const uint8_t* p = data_ + pos_;
    pos_ += 2;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  }

  int32_t read32() {
    if (size_ - pos_ < 4) return shortRead();
    const uint8_t* p = data_ + pos_;
    pos_ += 4;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
  }

  bool atEnd() const { return end_; }
  // A value from read32() that stands for "nothing could be read" rather than a stored -1.
  bool unreadable(int32_t value) const { return value == -1 && end_; }

  size_t position() const { return pos_; }
  size_t remaining() const { return size_ - pos_; }
  // The unread bytes; valid while the buffer lives.
  const uint8_t* here() const { return data_ + pos_; }
  // Moves past `count` bytes that the caller has already checked are there.
  void skip(size_t count) { pos_ += count; }

 private:
  int shortRead() {
    pos_ = size_;
    end_ = true;
    return -1;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool end_ = false;
};

// Unchecked little-endian loads for a section whose length was verified beforehand.
inline int32_t loadLE32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

  void put8(int value) { out_.push_back(static_cast<uint8_t>(value)); }
  void put16(int value) {
    uint8_t* p = extend(2);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
  }
  void put32(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t* p = extend(4);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
  }

  // Grows the buffer by `count` bytes and returns where they start, for sections written
  // directly; the pointer is valid until the next write.
  uint8_t* extend(size_t count) {
    size_t at = out_.size();
    out_.resize(at + count);
    return out_.data() + at;
  }
  size_t size() const { return out_.size(); }

 private:
  std::vector<uint8_t>& out_;
};

inline void storeLE32(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
