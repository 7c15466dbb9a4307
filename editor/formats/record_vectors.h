#pragma once
// AVX2 helpers of the readers' and writers' quick loops. They are built with a target
// attribute: call them only where format_detail::machineHasAvx2() holds.
#include <cstddef>

#include "editor/formats/map_formats.h"

#if defined(TILVANE_FORMATS_AVX2)
#include <immintrin.h>

namespace format_detail {

// The records at `first` and first + stride in one 128-bit half.
[[gnu::target("avx2")]] inline __m128i loadRecordPair(const MapTile* first, size_t stride) {
  const __m128i one = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
  return _mm_castpd_si128(
      _mm_loadh_pd(_mm_castsi128_pd(one), reinterpret_cast<const double*>(first + stride)));
}

// One layer of eight cells, the records rec, rec + stride, ..., rec + 7 * stride in that order.
struct EightRecords {
  __m256i low;  // the records' low and high 32-bit halves (see tileBits)
  __m256i high;
  __m256i number;  // the numbers, sign-extended
  __m256i empty;   // all ones where the number or the sheet is negative: no tile
};

[[gnu::target("avx2")]] inline EightRecords loadEightRecords(const MapTile* rec, size_t stride) {
  const __m256i front = _mm256_inserti128_si256(_mm256_castsi128_si256(loadRecordPair(rec, stride)),
                                                loadRecordPair(rec + 4 * stride, stride), 1);
  const __m256i back =
      _mm256_inserti128_si256(_mm256_castsi128_si256(loadRecordPair(rec + 2 * stride, stride)),
                              loadRecordPair(rec + 6 * stride, stride), 1);
  EightRecords r;
  r.low = _mm256_castps_si256(_mm256_shuffle_ps(
      _mm256_castsi256_ps(front), _mm256_castsi256_ps(back), _MM_SHUFFLE(2, 0, 2, 0)));
  r.high = _mm256_castps_si256(_mm256_shuffle_ps(
      _mm256_castsi256_ps(front), _mm256_castsi256_ps(back), _MM_SHUFFLE(3, 1, 3, 1)));
  r.number = _mm256_srai_epi32(_mm256_slli_epi32(r.low, 8), 8);
  r.empty = _mm256_srai_epi32(
      _mm256_or_si256(_mm256_slli_epi32(r.low, 8), _mm256_slli_epi32(r.high, 16)), 31);
  return r;
}

// Copies `count` records from `from` to `to` past the caches, for a reader that writes the grid
// once, whole, and does not read it back while it loads. The caller fences the stores.
[[gnu::target("avx2")]] inline void streamRecords(MapTile* to, const MapTile* from, size_t count) {
  size_t i = 0;
  for (; i < count && reinterpret_cast<uintptr_t>(to + i) % 32 != 0; i++) to[i] = from[i];
  for (; i + 4 <= count; i += 4)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
  for (; i < count; i++) to[i] = from[i];
}

}  // namespace format_detail
#endif
