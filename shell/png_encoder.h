#pragma once
// A PNG encoder for 8-bit RGBA images whose compressed data can be made in pieces, one per
// band of rows, each by its own worker, and then joined.
//
// Each band is filtered (per row, the filter with the smallest sum of absolute values, as
// libpng chooses) and deflated on its own. The first row of a band is filtered without the
// row above it, which may belong to another worker. Non-final bands end with a sync flush,
// so that the pieces laid end to end form one deflate stream; the zlib header, the Adler-32
// of the whole (combined from the bands') and the chunks around them are added by
// png_assemble.
#include <cstddef>
#include <cstdint>
#include <vector>

struct PngBand {
  std::vector<uint8_t> deflated;  // raw deflate data (no zlib header or trailer)
  uint32_t adler = 1;             // Adler-32 of the filtered bytes of the band
  uint64_t filteredLength = 0;    // their count: rows x (1 + 4 x width)
};

// The most bytes png_deflate_band can produce for a band of `rows` rows of `width` pixels.
size_t png_band_bound(int width, int rows);

// Filters and deflates `rows` rows of `width` RGBA pixels (`pitch` bytes apart, top row first)
// into `out`, which has room for `capacity` bytes. Returns the bytes written, 0 on failure.
// `last` marks the band holding the image's bottom row.
size_t png_deflate_band(const uint8_t* pixels, size_t pitch, int width, int rows, bool last,
                        uint8_t* out, size_t capacity, uint32_t* adler);

// The file in pieces, for writing it as the bands come, top band first: the head (signature,
// image header and zlib header), each band's data chunks, and the tail (the Adler-32 of all
// filtered bytes, which png_adler_after carries from band to band starting at 1, and the end).
std::vector<uint8_t> png_head(int width, int height);
void png_append_band(std::vector<uint8_t>& out, const PngBand& band);
uint32_t png_adler_after(uint32_t adler, const PngBand& band);
std::vector<uint8_t> png_tail(uint32_t adler);

// The whole file from the bands, top band first.
std::vector<uint8_t> png_assemble(int width, int height, const std::vector<PngBand>& bands);
