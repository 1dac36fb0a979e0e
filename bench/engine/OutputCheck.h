// Whether the engine and the reference did the same work: the encoded
// packets of each output stream, counted and hashed. With one codec thread
// and the same settings the encoders give the same bytes, whatever the
// containers add around them; with more, all but libx264 under a VBV do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reelsmith::bench {

struct TStreamDigest {
  std::string type;  // "video", "audio", ...
  int packets = 0;
  std::int64_t bytes = 0;
  // FNV-1a over the stream's global header and its bytes in file order, so
  // that it does not depend on how a demuxer cuts them into packets.
  std::uint64_t hash = 0;

  bool SameData(const TStreamDigest& other) const {
    return type == other.type && bytes == other.bytes && hash == other.hash;
  }
};

// Empty when the file cannot be read.
std::vector<TStreamDigest> DigestOutput(const std::string& path);

// "same encoded data" with the streams' sizes, or what differs.
std::string CompareDigests(const std::vector<TStreamDigest>& engine, const std::vector<TStreamDigest>& reference);

}  // namespace reelsmith::bench
