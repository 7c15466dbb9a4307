#include "shell/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// zlib's fastest kind of matching (levels 1 to 3): on tile maps, whose rows repeat, level 3
// deflates twice as fast as the default level 6 for files about a quarter larger.
constexpr int kLevel = 3;
constexpr int kRawDeflate = -15;  // window bits: 32 KiB window, no zlib header or trailer
constexpr int kMemLevel = 8;
// The most bytes handed to zlib in one call (its counts are 32-bit).
constexpr size_t kMaxStep = size_t{1} << 30;

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Sum of the filtered bytes taken as signed values: the smaller, the better the row tends to
// compress.
unsigned long cost(const uint8_t* bytes, size_t length) {
  unsigned long sum = 0;
  for (size_t i = 0; i < length; i++) sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
  return sum;
}

// Fills `rows[f]` (filter byte first) with the row filtered by filter type f and returns the
// best f. Without a row above only None and Sub are tried.
int filterRow(const uint8_t* row, const uint8_t* above, size_t length,
              std::array<std::vector<uint8_t>, 5>& rows) {
  constexpr size_t bpp = 4;
  const int filters = above ? 5 : 2;
  for (int f = 0; f < filters; f++) rows[f][0] = static_cast<uint8_t>(f);
  uint8_t* none = rows[0].data() + 1;
  uint8_t* sub = rows[1].data() + 1;
  std::memcpy(none, row, length);
  for (size_t i = 0; i < length; i++) sub[i] = static_cast<uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
  if (above) {
    uint8_t* up = rows[2].data() + 1;
    uint8_t* average = rows[3].data() + 1;
    uint8_t* pa = rows[4].data() + 1;
    for (size_t i = 0; i < length; i++) {
      const int left = i >= bpp ? row[i - bpp] : 0;
      const int upper = above[i];
      const int upperLeft = i >= bpp ? above[i - bpp] : 0;
      up[i] = static_cast<uint8_t>(row[i] - upper);
      average[i] = static_cast<uint8_t>(row[i] - (left + upper) / 2);
      pa[i] = static_cast<uint8_t>(row[i] - paeth(left, upper, upperLeft));
    }
  }
  int best = 0;
  unsigned long bestCost = ~0ul;
  for (int f = 0; f < filters; f++) {
    const unsigned long c = cost(rows[f].data() + 1, length);
    if (c < bestCost) {
      bestCost = c;
      best = f;
    }
  }
  return best;
}

// Runs deflate on everything in the stream's input (and, with a flush, past it) while the
// output has room; false when it runs out of room or zlib fails.
bool pump(z_stream& stream, int flush, uint8_t*& out, size_t& room) {
  for (;;) {
    const uInt step = static_cast<uInt>(std::min(room, kMaxStep));
    stream.next_out = out;
    stream.avail_out = step;
    const int result = deflate(&stream, flush);
    const size_t produced = step - stream.avail_out;
    out += produced;
    room -= produced;
    if (result == Z_STREAM_ERROR) return false;
    if (flush == Z_FINISH) {
      if (result == Z_STREAM_END) return true;
    } else if (stream.avail_in == 0 && stream.avail_out != 0) {
      return true;
    }
    if (room == 0) return false;
  }
}

void append(std::vector<uint8_t>& out, const void* data, size_t length) {
  const size_t at = out.size();
  out.resize(at + length);
  if (length > 0) std::memcpy(out.data() + at, data, length);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  append(out, bytes, 4);
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t length) {
  put32(out, static_cast<uint32_t>(length));
  const size_t start = out.size();
  append(out, type, 4);
  append(out, data, length);
  uLong crc = crc32(0, nullptr, 0);
  for (size_t at = start; at < out.size(); at += kMaxStep)
    crc = crc32(crc, out.data() + at, static_cast<uInt>(std::min(kMaxStep, out.size() - at)));
  put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

size_t png_band_bound(int width, int rows) {
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, kRawDeflate, kMemLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return 0;
  const uint64_t raw = static_cast<uint64_t>(rows) * (1 + 4 * static_cast<uint64_t>(width));
  // deflateBound assumes one finish; a sync flush adds an empty stored block.
  const size_t bound = deflateBound(&stream, static_cast<uLong>(raw)) + 64;
  deflateEnd(&stream);
  return bound;
}

size_t png_deflate_band(const uint8_t* pixels, size_t pitch, int width, int rows, bool last,
                        uint8_t* out, size_t capacity, uint32_t* adler) {
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, kRawDeflate, kMemLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return 0;
  const size_t length = 4 * static_cast<size_t>(width);
  std::array<std::vector<uint8_t>, 5> filtered;
  for (std::vector<uint8_t>& row : filtered) row.resize(1 + length);

  uLong sum = adler32(0, nullptr, 0);
  uint8_t* cursor = out;
  size_t room = capacity;
  bool ok = true;
  for (int r = 0; ok && r < rows; r++) {
    const uint8_t* row = pixels + r * pitch;
    const uint8_t* above = r > 0 ? row - pitch : nullptr;
    const std::vector<uint8_t>& chosen = filtered[filterRow(row, above, length, filtered)];
    for (size_t at = 0; at < chosen.size(); at += kMaxStep)
      sum = adler32(sum, chosen.data() + at, static_cast<uInt>(std::min(kMaxStep, chosen.size() - at)));
    stream.next_in = const_cast<Bytef*>(chosen.data());
    stream.avail_in = static_cast<uInt>(chosen.size());
    ok = pump(stream, Z_NO_FLUSH, cursor, room);
  }
  if (ok) ok = pump(stream, last ? Z_FINISH : Z_SYNC_FLUSH, cursor, room);
  deflateEnd(&stream);
  if (!ok) return 0;
  *adler = static_cast<uint32_t>(sum);
  return static_cast<size_t>(cursor - out);
}

std::vector<uint8_t> png_head(int width, int height) {
  std::vector<uint8_t> out;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  append(out, kSignature, sizeof kSignature);
  // Width and height, 8 bits per sample, colour type 6 (RGBA), deflate, adaptive filtering,
  // no interlace.
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t h = static_cast<uint32_t>(height);
  const uint8_t header[13] = {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16),
                              static_cast<uint8_t>(w >> 8),  static_cast<uint8_t>(w),
                              static_cast<uint8_t>(h >> 24), static_cast<uint8_t>(h >> 16),
                              static_cast<uint8_t>(h >> 8),  static_cast<uint8_t>(h),
                              8, 6, 0, 0, 0};
  putChunk(out, "IHDR", header, sizeof header);
  // The zlib header (deflate, 32 KiB window, a fast level) in an IDAT chunk of its own;
  // decoders join the IDAT contents into one stream.
  static const uint8_t kZlibHeader[2] = {0x78, 0x5E};
  putChunk(out, "IDAT", kZlibHeader, 2);
  return out;
}

void png_append_band(std::vector<uint8_t>& out, const PngBand& band) {
  for (size_t at = 0; at < band.deflated.size(); at += kMaxStep)
    putChunk(out, "IDAT", band.deflated.data() + at, std::min(kMaxStep, band.deflated.size() - at));
}

uint32_t png_adler_after(uint32_t adler, const PngBand& band) {
  return static_cast<uint32_t>(
      adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredLength)));
}

std::vector<uint8_t> png_tail(uint32_t adler) {
  std::vector<uint8_t> trailer;
  put32(trailer, adler);
  std::vector<uint8_t> out;
  putChunk(out, "IDAT", trailer.data(), trailer.size());
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

std::vector<uint8_t> png_assemble(int width, int height, const std::vector<PngBand>& bands) {
  std::vector<uint8_t> out = png_head(width, height);
  size_t total = out.size() + 64;
  for (const PngBand& band : bands) total += band.deflated.size() + 12;
  out.reserve(total);
  uint32_t sum = 1;
  for (const PngBand& band : bands) {
    png_append_band(out, band);
    sum = png_adler_after(sum, band);
  }
  const std::vector<uint8_t> tail = png_tail(sum);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}
