/*
 * Writes an engine picture as a Windows bitmap file: a 14-byte file header, a 40-byte info header,
 * then the rows copied unchanged from the picture's scan lines, bottom row first.
 */
#include "cli/BitmapFile.h"

#include <cstdint>
#include <fstream>

namespace reelsmith::cli {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

void PutLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

bool SaveBitmapFile(const engine::TBitmap& bitmap, const std::string& path) {
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // The size comes from the picture's own stride, padding included: a 3-pixel row of 9 bytes with
  // a stride of 12 and a height of 2 gives 24 bytes.
  const auto pixelBytes = static_cast<std::uint32_t>(bitmap.Stride()) * static_cast<std::uint32_t>(bitmap.Height());
  out.put('B');
  out.put('M');
  // The whole file size: 54 header bytes plus the pixel bytes, so 78 in the 3 by 2 example.
  PutLittleEndian(out, kFileHeaderBytes + kInfoHeaderBytes + pixelBytes, 4);
  PutLittleEndian(out, 0, 4);
  // Offset of the first pixel byte: the pixels start right after both headers.
  PutLittleEndian(out, kFileHeaderBytes + kInfoHeaderBytes, 4);
  PutLittleEndian(out, kInfoHeaderBytes, 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(bitmap.Width()), 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(bitmap.Height()), 4);  // positive: bottom row first
  PutLittleEndian(out, 1, 2);                                            // planes
  PutLittleEndian(out, 24, 2);                                           // bits per pixel
  PutLittleEndian(out, 0, 4);                                            // no compression
  PutLittleEndian(out, pixelBytes, 4);
  PutLittleEndian(out, 2835, 4);  // 72 dots per inch, in dots per metre
  PutLittleEndian(out, 2835, 4);
  // Palette counts of zero: a 24-bit picture has no colour table.
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, 0, 4);
  // Both use blue, green, red rows padded to 4 bytes.
  for (int row = bitmap.Height() - 1; row >= 0; --row)
    out.write(reinterpret_cast<const char*>(bitmap.ScanLine(row)), bitmap.Stride());
  // Reports the stream's state after the last write, so a failure on any earlier put or write also
  // gives false.
  return static_cast<bool>(out);
}

}  // namespace reelsmith::cli
