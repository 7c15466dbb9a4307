/*
 * Builds byte strings from small pieces, each a fresh vector, which cat joins in argument order.
 */
#pragma once
// Byte strings for map file fixtures.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes chars(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Low byte first, bits above the lowest 16 dropped: 0x1234 gives 34 12.
inline Bytes le16(int value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}
inline Bytes le32(int64_t value) {
  // Keeps the value modulo 2^32, so -1 and 4294967295 give the same four bytes.
  uint32_t v = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
inline Bytes repeat(uint8_t value, size_t count) { return Bytes(count, value); }
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
