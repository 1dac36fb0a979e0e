// The option state of one conversion task: everything a command line sets
// before the files it applies to. Each field's initialiser is its value
// after ResetTask, so resetting is assigning a fresh TOptionState.
//
// Owned by the task's TCustomFFmpeg; written by the thread that builds the
// task, read by the task's worker once the run has started.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/bsf.h>
}

namespace reelsmith::engine {

inline constexpr int kMaxFiles = 20;         // inputs, and outputs, per task
inline constexpr int kMaxStreams = 20;       // streams per file; named MAX_STREAMS in messages
inline constexpr int kMaxStreamMaps = kMaxFiles * kMaxStreams;
inline constexpr int kMaxMetaDataMaps = 20;
inline constexpr std::int64_t kNoTimeLimit = std::numeric_limits<std::int64_t>::max();
inline constexpr int kNoFrameLimit = 2147483647;
inline constexpr int kVideoBufferMinimum = 262144;  // bytes of the encoded-video buffer before set-up grows it

// "map": input file and stream, and the stream whose clock paces the output.
struct TStreamMap {
  int fileIndex = 0;
  int streamIndex = 0;
  int syncFileIndex = 0;
  int syncStreamIndex = 0;
};

// "map_meta_data": copy the metadata of an input into an output.
struct TMetaDataMap {
  int outFile = 0;
  int inFile = 0;
};

// One bitstream filter of a chain: the filter and the argument text after
// "=". The filter's context is created when its stream is set up, because
// the current library needs the stream's parameters first.
struct TBitstreamFilterEntry {
  const AVBitStreamFilter* filter = nullptr;
  std::string arguments;
};
using TBitstreamFilterChain = std::vector<TBitstreamFilterEntry>;

// A codec or muxer option that only the chosen encoder (or muxer) has, kept
// by name until that encoder's (or muxer's) context exists.
struct TPendingOption {
  std::string name;
  std::string value;
};

// The kinds of pending private options: one per encoder type and one for
// the output format.
enum class TPrivateOptionKind { Video, Audio, Subtitle, Muxer };
inline constexpr int kPrivateOptionKinds = 4;

using TQuantMatrix = std::array<std::uint16_t, 64>;

struct TOptionState {
  // files
  std::string formatName;  // "f": forced format of the next file
  bool pgmyuv = false;     // the next input is read with the PGMYUV video codec
  // "itsscale" per input (the next input's row is the one that is set) and stream; 0 = unchanged
  std::array<std::array<double, kMaxStreams>, kMaxFiles> tsScale{};

  // maps
  std::vector<TStreamMap> streamMaps;
  std::vector<TMetaDataMap> metaDataMaps;
  std::array<int, kMaxStreams> streamIds{};  // "streamid": index -> id of the next output's streams

  // video
  int frameWidth = 0;
  int frameHeight = 0;
  float frameAspectRatio = 0.0f;
  int framePixelFormat = -1;  // AVPixelFormat; -1 = none
  int audioSampleFormat = -1;  // AVSampleFormat; -1 = none
  int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
  int maxVideoFrames = kNoFrameLimit, maxAudioFrames = kNoFrameLimit;
  int maxDataFrames = kNoFrameLimit, maxSubtitleFrames = kNoFrameLimit;
  int frameRateNum = 0, frameRateDen = 0;
  float videoQScale = 0.0f;
  std::optional<TQuantMatrix> intraMatrix, interMatrix;
  std::string rcOverride;
  bool videoDisable = false;
  int videoDiscard = 0;
  std::string videoCodecName;  // empty = none; "copy" sets videoStreamCopy instead
  std::uint32_t videoCodecTag = 0;
  std::string videoLanguage;
  bool sameQuality = false;
  bool doDeinterlace = false;
  int topFieldFirst = -1;
  int meThreshold = 0;
  int intraDcPrecision = 8;
  bool loopInput = false;
  int loopOutput = -1;
  bool qpHistogram = false;
  std::string videoFilters;  // "vf"/"vfilters"
  bool filtersInUse = false;  // set when an output is opened while videoFilters is not empty
  bool intraOnly = false;

  // audio
  int audioSampleRate = 44100;
  std::uint64_t channelLayout = 0;  // channel mask; 0 = unset
  float audioQScale = -99999.0f;    // -99999 = none
  bool audioDisable = false;
  int audioChannels = 2;
  std::string audioCodecName;
  std::uint32_t audioCodecTag = 0;
  std::string audioLanguage;
  int audioVolume = 256;  // 256 = unchanged

  // subtitle
  bool subtitleDisable = false;
  std::string subtitleCodecName;
  std::string subtitleLanguage;
  std::uint32_t subtitleCodecTag = 0;

  // muxing, seconds
  float muxPreload = 0.5f;
  float muxMaxDelay = 0.7f;

  // timing, microseconds
  std::int64_t recordingTime = kNoTimeLimit;
  std::int64_t startTime = 0;
  std::int64_t recordingTimestamp = 0;  // seconds since 1970
  std::int64_t inputTsOffset = 0;

  // output
  std::vector<std::pair<std::string, std::string>> metadata;  // for the next output

  // debug
  bool doHexDump = false;
  bool doPacketDump = false;
  bool doPsnr = false;

  // two-pass
  int doPass = 0;
  std::string passLogFileName;

  // stream copy
  bool audioStreamCopy = false;
  bool videoStreamCopy = false;
  bool subtitleStreamCopy = false;

  // sync
  int videoSyncMethod = -1;
  int audioSyncMethod = 0;
  float audioDriftThreshold = 0.1f;
  bool copyTs = false;
  bool optShortest = false;

  // misc
  int videoGlobalHeader = 0;
  std::string vstatsFileName;
  int optProgramId = 0;
  int copyInitialNonKeyframes = 0;
  bool rateEmulation = false;
  int videoChannel = 0;
  std::string videoStandard;
  bool exitOnError = false;
  int verbose = 1;
  int threadCount = 1;  // of every decoder and encoder; 0: the libraries choose, one per core
  bool inputSync = false;
  std::int64_t limitFileSize = 0;  // bytes; 0 = none
  bool forceFps = false;
  float dtsDeltaThreshold = 10.0f;
  int swsFlags = 4;  // bicubic

  // Bitstream filters waiting for the next output stream of their type.
  TBitstreamFilterChain videoBitstreamFilters, audioBitstreamFilters, subtitleBitstreamFilters;
};

}  // namespace reelsmith::engine
