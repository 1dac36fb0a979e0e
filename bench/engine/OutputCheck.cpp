/*
 * Reads an output file back through the demuxer and reduces each stream to a type, a packet count,
 * a byte count and a running hash, then compares two such lists stream by stream into a one-line
 * verdict. DigestOutput seeds each stream's hash with its codec global header before hashing
 * packet payloads in read order; CompareDigests treats an empty list as unreadable and names the
 * streams whose type, size or hash differ.
 */
#include "bench/engine/OutputCheck.h"

#include "bench/engine/ReferenceOwners.h"

namespace reelsmith::bench {
namespace {

// The 64-bit FNV offset basis and prime: each byte is XORed in, then the hash is multiplied by the
// prime, wrapping modulo 2^64.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

}  // namespace

std::vector<TStreamDigest> DigestOutput(const std::string& path) {
  AVFormatContext* opened = nullptr;
  // Any failure to open or probe gives an empty list, which CompareDigests reports as unreadable
  // output.
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return {};
  InputPtr input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return {};
  std::vector<TStreamDigest> digests(input->nb_streams);
  const auto add = [](TStreamDigest& digest, const std::uint8_t* data, int size) {
    for (int i = 0; i < size; ++i) digest.hash = (digest.hash ^ data[i]) * kFnvPrime;
  };
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* parameters = input->streams[i]->codecpar;
    const char* type = av_get_media_type_string(parameters->codec_type);
    digests[i].type = type ? type : "unknown";
    digests[i].hash = kFnvOffset;
    // The codec's global header (sequence and picture parameters, audio
    // configuration), where the container keeps it apart from the packets.
    add(digests[i], parameters->extradata, parameters->extradata_size);
  }
  PacketPtr packet(av_packet_alloc());
  if (!packet) return {};
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    // CompareDigests pairs streams by this index across the two files.
    TStreamDigest& digest = digests.at(static_cast<std::size_t>(packet->stream_index));
    ++digest.packets;
    digest.bytes += packet->size;
    add(digest, packet->data, packet->size);
    av_packet_unref(packet.get());
  }
  return digests;
}

std::string CompareDigests(const std::vector<TStreamDigest>& engine, const std::vector<TStreamDigest>& reference) {
  // A readable file with no streams also comes back empty and lands here.
  if (engine.empty() || reference.empty()) return "unreadable output";
  if (engine.size() != reference.size())
    return std::to_string(engine.size()) + " vs " + std::to_string(reference.size()) + " streams";
  std::string differences;
  for (std::size_t i = 0; i < engine.size(); ++i) {
    if (engine[i].SameData(reference[i])) continue;
    if (!differences.empty()) differences += "; ";
    differences += engine[i].type + " " + std::to_string(engine[i].packets) + "/" +
                   std::to_string(reference[i].packets) + " packets, " + std::to_string(engine[i].bytes) + "/" +
                   std::to_string(reference[i].bytes) + " bytes";
  }
  if (!differences.empty()) return "differ: " + differences;
  std::string same = "same encoded data:";
  for (const TStreamDigest& digest : engine)
    same += " " + digest.type + " " + std::to_string(digest.packets) + " packets " + std::to_string(digest.bytes) +
            " bytes;";
  // Drops the trailing semicolon, which exists because engine is non-empty here, leaving e.g.
  // "same encoded data: video 250 packets 91234 bytes".
  same.pop_back();
  return same;
}

}  // namespace reelsmith::bench
