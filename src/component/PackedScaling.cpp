/*
 * Scales images into single-plane packed pixel rows and pads images with an odd side by repeating
 * their last column and row. ScaleIntoPackedRows writes straight into the target when the sizes
 * differ or the target's stride is at least RoomyRowBytes. Otherwise it scales into the caller's
 * scratch buffer at that stride and copies the rows over. EdgeExtended builds its padded copy in a
 * scratch buffer and returns rows pointing into it.
 */
#include "component/PackedScaling.h"

#include <algorithm>
#include <cstring>

namespace reelsmith::component {

bool ScaleIntoPackedRows(SwsContext& scaler, const std::uint8_t* const source[4], const int sourceLines[4],
                         int sourceWidth, int sourceHeight, const TPackedRows& target,
                         std::vector<std::uint8_t>& scratch) {
  const int roomyStride = RoomyRowBytes(target.width, target.bytesPerPixel);
  const bool sameSize = sourceWidth == target.width && sourceHeight == target.height;
  // The direct path is taken when the sizes differ or the target's stride already reaches the
  // roomy stride.
  if (!sameSize || target.stride >= roomyStride) {
    std::uint8_t* const planes[4] = {target.row0, nullptr, nullptr, nullptr};
    const int lines[4] = {target.stride, 0, 0, 0};
    return ff::swscale.sws_scale(&scaler, source, sourceLines, 0, sourceHeight, planes, lines) > 0;
  }
  // The scratch buffer is the caller's, so its storage is reused across calls.
  scratch.resize(static_cast<std::size_t>(roomyStride) * static_cast<std::size_t>(target.height));
  std::uint8_t* const planes[4] = {scratch.data(), nullptr, nullptr, nullptr};
  const int lines[4] = {roomyStride, 0, 0, 0};
  if (ff::swscale.sws_scale(&scaler, source, sourceLines, 0, sourceHeight, planes, lines) <= 0) return false;
  // Only width * bytesPerPixel bytes of each row are copied, so any padding at the end of a target
  // row is left as it was.
  const std::size_t rowBytes = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.bytesPerPixel);
  for (int row = 0; row < target.height; ++row)
    std::memcpy(target.row0 + static_cast<std::ptrdiff_t>(row) * target.stride,
                scratch.data() + static_cast<std::ptrdiff_t>(row) * roomyStride, rowBytes);
  return true;
}

TPackedRows EdgeExtended(const TPackedRows& source, std::vector<std::uint8_t>& scratch) {
  // When both sides are even, the source is returned unchanged and scratch is not touched.
  if (source.width % 2 == 0 && source.height % 2 == 0) return source;
  const int pixel = source.bytesPerPixel;
  const int stride = RoomyRowBytes(source.width + 1, pixel);
  const std::size_t rowBytes = static_cast<std::size_t>(source.width) * static_cast<std::size_t>(pixel);
  // One column and one row are always added, even when only one side is odd: a 5x4 image gets room
  // for 6 columns and 5 rows.
  scratch.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(source.height + 1), 0);
  for (int row = 0; row <= source.height; ++row) {
    // The extra row (row == height) copies the source's last row again.
    const std::uint8_t* from = source.row0 + static_cast<std::ptrdiff_t>(std::min(row, source.height - 1)) * source.stride;
    std::uint8_t* to = scratch.data() + static_cast<std::ptrdiff_t>(row) * stride;
    std::memcpy(to, from, rowBytes);
    // The last pixel is repeated into the extra column; this is skipped for width 0, where `to +
    // rowBytes - pixel` would lie before the row.
    if (source.width > 0) std::memcpy(to + rowBytes, to + rowBytes - pixel, static_cast<std::size_t>(pixel));
  }
  // The result keeps the source's width and height, with the extra column and row lying beyond
  // them in the buffer, and it points into scratch, so it is valid only until scratch changes.
  return {scratch.data(), stride, source.width, source.height, pixel};
}

}  // namespace reelsmith::component
