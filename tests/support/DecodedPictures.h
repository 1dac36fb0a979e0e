// The luma planes of a media file's pictures, decoded back through the
// loader's tables (the media libraries must be loaded), so that a test can
// compare pictures or read the frame number MakeClip paints into each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/MediaMaker.h"

namespace reelsmith::test {

struct LumaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> luma;

  std::uint8_t At(int x, int y) const { return luma[static_cast<std::size_t>(y) * width + x]; }
  int Index() const { return ReadFrameIndex(luma.data(), width, width, height); }
  bool operator==(const LumaPicture&) const = default;
};

// Every picture of the file's best video stream, in output order. A file
// that cannot be opened or decoded adds a test failure and gives none.
std::vector<LumaPicture> DecodeLuma(const std::string& path);

// For each picture of the file's best video stream (8-bit YUV), how far its
// colour strays from grey: the largest |Cb − 128| or |Cr − 128|.
std::vector<int> ChromaDeviation(const std::string& path);

}  // namespace reelsmith::test
