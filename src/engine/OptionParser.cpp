// The option parser: one (name, value) pair of a command line at a time.
#include <cmath>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "component/FFmpegLogger.h"
#include "engine/FFmpeg.h"
#include "engine/RunText.h"
#include "engine/ValueText.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace reelsmith::engine {

using component::llInfo;
using component::llWarning;

namespace {

// "Flag" options: on for any value but exactly "0".
bool FlagValue(const std::string& value) { return value != "0"; }

}  // namespace

// Each call handles one option. The name is looked up in a table of handlers, and names not in the
// table go to set_generic_option. Any std::logic_error raised on the way, such as a wrong-length
// codec tag or a failed number conversion that throws one, reaches the caller as an
// FFmpegException with the same message.
void TCustomFFmpeg::SetOption(const std::string& name, const std::string& value) {
  using Handler = std::function<void(TCustomFFmpeg&, const std::string& name, const std::string& value)>;
  // Builds a handler that stores into the bool field named by the member pointer. Only the exact
  // value "0" gives false, so an empty value or "no" switches the flag on.
  auto flag = [](bool TOptionState::*item) {
    return [item](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.m_opt.*item = FlagValue(v); };
  };
  // Integer fields take StrToInt of the value, and whatever that conversion throws goes to the
  // catch below.
  auto integer = [](int TOptionState::*item) {
    return [item](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.m_opt.*item = StrToInt(v); };
  };
  auto real = [](float TOptionState::*item) {
    return [item](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.m_opt.*item = StrToFloat(v); };
  };
  // Shared by options that only list information or that the caller handles elsewhere ("i", "y");
  // each use only logs the option's name.
  auto ignored = [](TCustomFFmpeg& e, const std::string& n, const std::string&) {
    e.Log(llInfo, "Do nothing: option - " + n);
  };
  // The name is passed on because SetCrop tells the edge from it.
  auto crop = [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.SetCrop(n, v); };
  // Every pad option is refused, whatever its value, so the caller gets an exception.
  auto pad = [](TCustomFFmpeg&, const std::string&, const std::string&) {
    throw FFmpegException("Please use vfilters=pad");
  };
  // The first letter of the option picks the stream type: 'v' is video, 'a' is audio, and anything
  // else, which in this table is only "scodec", is subtitle.
  auto codec = [](TCustomFFmpeg& e, const std::string& n, const std::string& v) {
    TOptionState& o = e.m_opt;
    if (n[0] == 'v') e.SetCodecName(o.videoCodecName, o.videoStreamCopy, v);
    else if (n[0] == 'a') e.SetCodecName(o.audioCodecName, o.audioStreamCopy, v);
    else e.SetCodecName(o.subtitleCodecName, o.subtitleStreamCopy, v);
  };
  // load_preset receives the option name as well, so the four preset options can be told apart
  // there.
  auto preset = [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.load_preset(n, v); };

  // Static, so the table is built once, on the first call, and shared by every instance. The keys
  // are string literals, and the std::string name converts to std::string_view for the lookup.
  static const std::unordered_map<std::string_view, Handler> kHandlers = {
      {"L", ignored}, {"h", ignored}, {"version", ignored}, {"formats", ignored}, {"codecs", ignored},
      {"bsfs", ignored}, {"protocols", ignored}, {"filters", ignored}, {"i", ignored}, {"y", ignored},
      {"benchmark", ignored},
      {"loglevel", [](TCustomFFmpeg&, const std::string&, const std::string& v) {
         // The log level goes to the component logger, not to m_opt, so it is kept apart from the
         // per-task option state.
         component::FFLogger().SetLogLevelByName(v);
       }},
      {"f", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         // "pgmyuv" is rewritten to the image2 format, plus a flag telling the next input to use
         // the PGMYUV codec.
         if (v == "pgmyuv") {
           e.m_opt.formatName = "image2";
           e.m_opt.pgmyuv = true;
           e.Log(llInfo, "pgmyuv format is deprecated, use image2");
         } else {
           e.m_opt.formatName = v;
         }
       }},
      {"map", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.SetStreamMap(v); }},
      {"map_meta_data", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.SetMetaDataMap(v); }},
      {"t", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) {
         // The recording time also becomes the expected total duration. In join mode,
         // open_output_file later replaces that value with the sum of the input durations.
         e.m_opt.recordingTime = e.ParseTimeOption(n, v, true);
         e.m_expectedTotalDuration = e.m_opt.recordingTime;
       }},
      {"fs", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.m_opt.limitFileSize = StrToInt64(v); }},
      {"ss", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) {
         // Parsed as a duration, so "1:30" gives 90000000 microseconds.
         e.m_opt.startTime = e.ParseTimeOption(n, v, true);
       }},
      {"itsoffset", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) {
         e.m_opt.inputTsOffset = e.ParseTimeOption(n, v, true);
       }},
      {"itsscale", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.SetTimestampScale(v); }},
      {"timestamp", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) {
         // Parsed as a date, which gives microseconds since 1970, then rounded to whole seconds;
         // 1500000 microseconds becomes 2. open_output_file turns a nonzero result into the
         // "creation_time" tag.
         e.m_opt.recordingTimestamp = std::llround(static_cast<double>(e.ParseTimeOption(n, v, false)) / 1000000.0);
       }},
      {"metadata", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.SetMetadata(v); }},
      {"dframes", integer(&TOptionState::maxDataFrames)},
      {"timelimit", [](TCustomFFmpeg& e, const std::string&, const std::string&) {
         // Accepted but has no effect beyond the warning.
         e.Log(llWarning, "Warning: -timelimit not implemented on Windows");
       }},
      {"dump", flag(&TOptionState::doPacketDump)}, {"hex", flag(&TOptionState::doHexDump)},
      {"re", flag(&TOptionState::rateEmulation)}, {"loop_input", flag(&TOptionState::loopInput)},
      {"loop_output", integer(&TOptionState::loopOutput)},
      {"v", integer(&TOptionState::verbose)},
      {"target", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.SetTargetOption(v); }},
      // 0 leaves the choice to the libraries: as many threads as the machine has.
      {"threads", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         e.m_opt.threadCount = StrToCount(v);
       }},
      {"vsync", integer(&TOptionState::videoSyncMethod)}, {"async", integer(&TOptionState::audioSyncMethod)},
      {"adrift_threshold", real(&TOptionState::audioDriftThreshold)},
      {"vglobal", integer(&TOptionState::videoGlobalHeader)},
      {"copyts", [](TCustomFFmpeg& e, const std::string&, const std::string&) { e.m_opt.copyTs = true; }},
      {"xerror", [](TCustomFFmpeg& e, const std::string&, const std::string&) { e.m_opt.exitOnError = true; }},
      {"shortest", flag(&TOptionState::optShortest)},
      {"dts_delta_threshold", real(&TOptionState::dtsDeltaThreshold)},
      {"programid", integer(&TOptionState::optProgramId)},
      {"copyinkf", integer(&TOptionState::copyInitialNonKeyframes)},
      {"b", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.SetBitRate(n, v); }},
      {"vb", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.SetBitRate(n, v); }},
      {"ab", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.SetBitRate(n, v); }},
      {"vframes", integer(&TOptionState::maxVideoFrames)}, {"aframes", integer(&TOptionState::maxAudioFrames)},
      {"r", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         // av_parse_video_rate takes forms such as "25" or "30000/1001", and a negative return
         // means the text was not understood.
         AVRational rate{0, 0};
         if (ff::avutil.av_parse_video_rate(&rate, v.c_str()) < 0) throw FFmpegException("Incorrect frame rate");
         e.m_opt.frameRateNum = rate.num;
         e.m_opt.frameRateDen = rate.den;
       }},
      {"s", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         int width = 0, height = 0;
         // Takes "WIDTHxHEIGHT" or a size abbreviation known to libavutil. Crop options check
         // against the size stored here.
         if (ff::avutil.av_parse_video_size(&width, &height, v.c_str()) < 0)
           throw FFmpegException("Incorrect frame size");
         e.m_opt.frameWidth = width;
         e.m_opt.frameHeight = height;
       }},
      {"aspect", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.SetAspect(v); }},
      {"pix_fmt", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         // "list" only logs the pixel format table and leaves framePixelFormat as it was.
         if (v == "list") return e.LogFormatList(true);
         const AVPixelFormat format = ff::avutil.av_get_pix_fmt(v.c_str());
         if (format == AV_PIX_FMT_NONE) throw FFmpegException(FormatText("Unknown pixel format requested: %s", v.c_str()));
         e.m_opt.framePixelFormat = format;
       }},
      {"croptop", crop}, {"cropbottom", crop}, {"cropleft", crop}, {"cropright", crop},
      {"padtop", pad}, {"padbottom", pad}, {"padleft", pad}, {"padright", pad}, {"padcolor", pad},
      {"intra", flag(&TOptionState::intraOnly)}, {"vn", flag(&TOptionState::videoDisable)},
      {"vdt", integer(&TOptionState::videoDiscard)},
      {"qscale", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         const float q = StrToFloat(v);
         // The negated test also rejects NaN. For example, 0 throws while 255 is accepted.
         if (!(q > 0.0f && q <= 255.0f)) throw FFmpegException("qscale must be > 0.0 and <= 255");
         e.m_opt.videoQScale = q;
       }},
      {"rc_override", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.m_opt.rcOverride = v; }},
      {"vcodec", codec}, {"acodec", codec}, {"scodec", codec},
      {"me_threshold", integer(&TOptionState::meThreshold)},
      {"sameq", flag(&TOptionState::sameQuality)},
      {"pass", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         const int pass = StrToInt(v);
         // Only 1 and 2 are stored; doPass keeps its 0 default until a valid pass is given.
         if (pass != 1 && pass != 2) throw FFmpegException("pass number can be only 1 or 2");
         e.m_opt.doPass = pass;
       }},
      {"passlogfile", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         e.m_opt.passLogFileName = v;
       }},
      {"deinterlace", flag(&TOptionState::doDeinterlace)}, {"psnr", flag(&TOptionState::doPsnr)},
      {"vstats", [](TCustomFFmpeg& e, const std::string&, const std::string&) { e.SetVstats(); }},
      {"vstats_file", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         e.m_opt.vstatsFileName = v;
       }},
      {"vhook", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         // m_useFrameHooks is set only after the hook was added, so a failed hook leaves it
         // unchanged.
         if (!e.m_frameHooks.Add(v)) throw FFmpegException("Failed to add video hook function: " + v);
         e.m_useFrameHooks = true;
       }},
      {"vfilters", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         // "vf" and "vfilters" share one field, and an empty value keeps the earlier filter text,
         // so the last nonempty value wins.
         if (!v.empty()) e.m_opt.videoFilters = v;
       }},
      {"vf", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         if (!v.empty()) e.m_opt.videoFilters = v;
       }},
      {"intra_matrix", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         // SetMatrix fills the optional only when all 64 coefficients parse, so a syntax error
         // leaves the earlier matrix in place.
         e.SetMatrix(e.m_opt.intraMatrix, v);
       }},
      {"inter_matrix", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         e.SetMatrix(e.m_opt.interMatrix, v);
       }},
      {"top", integer(&TOptionState::topFieldFirst)}, {"dc", integer(&TOptionState::intraDcPrecision)},
      {"vtag", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.SetCodecTag(n, v); }},
      {"atag", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.SetCodecTag(n, v); }},
      {"stag", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.SetCodecTag(n, v); }},
      {"newvideo", [](TCustomFFmpeg& e, const std::string&, const std::string&) {
         // Adds a stream to the most recently opened output, so this option must follow at least
         // one output file; otherwise it throws.
         e.AddStreamToLastOutput(AVMEDIA_TYPE_VIDEO);
       }},
      {"newaudio", [](TCustomFFmpeg& e, const std::string&, const std::string&) {
         e.AddStreamToLastOutput(AVMEDIA_TYPE_AUDIO);
       }},
      {"newsubtitle", [](TCustomFFmpeg& e, const std::string&, const std::string&) {
         e.AddStreamToLastOutput(AVMEDIA_TYPE_SUBTITLE);
       }},
      {"vlang", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.m_opt.videoLanguage = v; }},
      {"alang", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.m_opt.audioLanguage = v; }},
      {"slang", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.m_opt.subtitleLanguage = v; }},
      {"qphist", flag(&TOptionState::qpHistogram)}, {"force_fps", flag(&TOptionState::forceFps)},
      {"streamid", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.SetStreamId(n, v); }},
      {"aq", real(&TOptionState::audioQScale)},
      {"ar", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         const int rate = StrToInt(v);
         // Zero or negative rates are ignored silently, keeping 44100 or the last valid rate.
         if (rate > 0) e.m_opt.audioSampleRate = rate;
       }},
      {"ac", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         const int channels = StrToInt(v);
         if (channels > 0) e.m_opt.audioChannels = channels;
       }},
      {"an", flag(&TOptionState::audioDisable)}, {"sn", flag(&TOptionState::subtitleDisable)},
      {"vol", integer(&TOptionState::audioVolume)},
      {"sample_fmt", [](TCustomFFmpeg& e, const std::string&, const std::string& v) {
         if (v == "list") return e.LogFormatList(false);
         // An unknown name is stored as AV_SAMPLE_FMT_NONE, the -1 that the state uses for no
         // format.
         e.m_opt.audioSampleFormat = ff::avutil.av_get_sample_fmt(v.c_str());
       }},
      {"vc", integer(&TOptionState::videoChannel)},
      {"tvstd", [](TCustomFFmpeg& e, const std::string&, const std::string& v) { e.m_opt.videoStandard = v; }},
      {"isync", flag(&TOptionState::inputSync)},
      {"muxdelay", real(&TOptionState::muxMaxDelay)}, {"muxpreload", real(&TOptionState::muxPreload)},
      {"absf", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.AddBitstreamFilter(n, v); }},
      {"vbsf", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.AddBitstreamFilter(n, v); }},
      {"sbsf", [](TCustomFFmpeg& e, const std::string& n, const std::string& v) { e.AddBitstreamFilter(n, v); }},
      {"apre", preset}, {"vpre", preset}, {"spre", preset}, {"fpre", preset},
  };

  // A value that is not a number (or a codec tag of the wrong length) is
  // the caller's error like any other: callers catch one error class.
  try {
    // Only names that exactly match a key are handled here; matching is case-sensitive.
    auto handler = kHandlers.find(name);
    if (handler != kHandlers.end())
      handler->second(*this, name, value);
    else
      set_generic_option(name, value);  // an option nobody knows is ignored
  } catch (const std::logic_error& error) {
    // Rethrown so that callers need to catch only FFmpegException.
    throw FFmpegException(error.what());
  }
}

// Returns microseconds. A failed parse and a result equal to AV_NOPTS_VALUE both throw, and the
// message names "duration" or "date" after the flag.
std::int64_t TCustomFFmpeg::ParseTimeOption(const std::string& name, const std::string& value, bool duration) {
  std::int64_t time = AV_NOPTS_VALUE;
  if (ff::avutil.av_parse_time(&time, value.c_str(), duration ? 1 : 0) < 0) time = AV_NOPTS_VALUE;
  if (time == AV_NOPTS_VALUE)
    throw FFmpegException(FormatText("Invalid %s specification for %s: %s", duration ? "duration" : "date", name.c_str(), value.c_str()));
  return time;
}

// An empty value changes nothing. "copy" sets the stream-copy flag and leaves the codec name
// empty; any other value replaces the name.
void TCustomFFmpeg::SetCodecName(std::string& codecName, bool& streamCopy, const std::string& value) {
  if (value.empty()) return;
  codecName.clear();
  if (value == "copy")
    streamCopy = true;
  else
    codecName = value;
}

// The value first goes through set_generic_option, and nothing more happens when that returns
// false. Otherwise "b" is read back from the audio options context for "ab", or from the video one
// for "b" and "vb". A stored rate of 128, for example, is below 1000 and draws the warning.
void TCustomFFmpeg::SetBitRate(const std::string& name, const std::string& value) {
  if (!set_generic_option(name, value)) return;
  AVCodecContext* context = m_codecOptions[name[0] == 'a' ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO].get();
  std::int64_t bitRate = 0;
  ff::avutil.av_opt_get_int(context, "b", 0, &bitRate);
  if (bitRate < 1000)
    Log(llWarning, "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
}

// Accepts "W:H" or a decimal number. "16:9" gives 1.777…; "4:0" gives 0 because the right side is
// not positive; text that StrToInt or StrToFloat rejects with std::invalid_argument also gives 0.
// Zero and NaN are refused.
void TCustomFFmpeg::SetAspect(const std::string& value) {
  double ratio = 0.0;
  const std::size_t colon = value.find(':');
  if (colon != std::string::npos) {
    auto part = [](const std::string& text) {
      try {
        return StrToInt(text);
      } catch (const std::invalid_argument&) {
        return 0;
      }
    };
    const int left = part(value.substr(0, colon));
    const int right = part(value.substr(colon + 1));
    ratio = right > 0 ? static_cast<double>(left) / right : 0.0;
  } else {
    try {
      ratio = StrToFloat(value);
    } catch (const std::invalid_argument&) {
      ratio = 0.0;
    }
  }
  if (ratio == 0.0 || std::isnan(ratio)) throw FFmpegException("Incorrect aspect ratio specification.");
  m_opt.frameAspectRatio = static_cast<float>(ratio);
}

void TCustomFFmpeg::SetCrop(const std::string& name, const std::string& value) {
  // Zero or negative bands are ignored.
  const int band = StrToInt(value);
  if (band <= 0) return;
  const bool vertical = name == "croptop" || name == "cropbottom";
  // A band is checked against the frame size left after earlier crops. The size therefore has to
  // be set first: with a frameHeight of 0, any positive top crop throws.
  if (vertical && band >= m_opt.frameHeight)
    throw FFmpegException(
        "Vertical crop dimensions are outside the range of the original image.\n"
        "Remember to crop first and scale second.");
  if (!vertical && band >= m_opt.frameWidth)
    throw FFmpegException(
        "Horizontal crop dimensions are outside the range of the original image.\n"
        "Remember to crop first and scale second.");
  // "CropTop", "CropBottom", ...: the option name with a capital.
  std::string title = name;
  // Index 4 is the first letter after "crop", so "croptop" becomes "CropTop" and "cropbottom"
  // becomes "CropBottom".
  title[0] = 'C';
  title[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[4])));
  Log(llWarning, title + " is deprecated in favor of the crop avfilter");
  if (name == "croptop") m_opt.cropTop = band;
  if (name == "cropbottom") m_opt.cropBottom = band;
  if (name == "cropleft") m_opt.cropLeft = band;
  if (name == "cropright") m_opt.cropRight = band;
  (vertical ? m_opt.frameHeight : m_opt.frameWidth) -= band;
}

void TCustomFFmpeg::SetMatrix(std::optional<TQuantMatrix>& matrix, const std::string& value) {
  TQuantMatrix parsed{};
  std::size_t position = 0;
  // Reads 64 coefficients separated by commas. Text after the 64th is ignored, and each value is
  // narrowed to 16 bits.
  for (int i = 0; i < 64; ++i) {
    // Coefficients are decimal; a leading zero does not make them octal.
    const char* start = value.c_str() + position;
    char* end = nullptr;
    parsed[i] = static_cast<std::uint16_t>(std::strtol(start, &end, 10));
    // When strtol finds no number, end equals start and position stays put, so that coefficient is
    // 0 and the search for the next comma starts at the same place.
    position += static_cast<std::size_t>(end - start);
    if (i == 63) break;
    const std::size_t comma = value.find(',', position);
    // A missing comma before the last coefficient throws, and the message gives the index of the
    // coefficient just read.
    if (comma == std::string::npos) {
      char text[1024];
      std::snprintf(text, sizeof text, "Syntax error in matrix \"%s\" at coeff %d", value.c_str(), i);
      throw FFmpegException(text);
    }
    position = comma + 1;
  }
  // Assigned only after the whole loop succeeds, so an error never leaves a partly filled matrix.
  matrix = parsed;
}

void TCustomFFmpeg::SetStreamMap(const std::string& value) {
  TStreamMap map;
  std::size_t position = 0;
  // The format is "file.stream[:syncfile.syncstream]". After each number one separator character
  // is skipped, whatever it is, so "0.1:0.0" gives file 0, stream 1, synced to stream 0 of file 0.
  map.fileIndex = static_cast<int>(ReadLong(value, position));
  if (position < value.size()) ++position;
  map.streamIndex = static_cast<int>(ReadLong(value, position));
  if (position < value.size()) {
    ++position;
    map.syncFileIndex = static_cast<int>(ReadLong(value, position));
    if (position < value.size()) ++position;
    map.syncStreamIndex = static_cast<int>(ReadLong(value, position));
  } else {
    // Without a sync part the stream paces itself: "1.0" syncs on file 1 stream 0.
    map.syncFileIndex = map.fileIndex;
    map.syncStreamIndex = map.streamIndex;
  }
  m_opt.streamMaps.push_back(map);
}

void TCustomFFmpeg::SetMetaDataMap(const std::string& value) {
  TMetaDataMap map;
  std::size_t position = 0;
  // The output file comes first: "0:1" copies the metadata of input 1 into output 0.
  map.outFile = static_cast<int>(ReadLong(value, position));
  if (position < value.size()) ++position;
  map.inFile = static_cast<int>(ReadLong(value, position));
  m_opt.metaDataMaps.push_back(map);
}

void TCustomFFmpeg::SetTimestampScale(const std::string& value) {
  std::size_t position = 0;
  // The format is "stream:scale". The row written is InputCount(), which is the input that will be
  // opened next.
  const long stream = ReadLong(value, position);
  if (position < value.size()) ++position;
  const double scale = ReadDouble(value, position);
  // Indexes from kMaxStreams upward throw; "20:2.0", for example, is refused.
  if (stream >= kMaxStreams) {
    char text[64];
    std::snprintf(text, sizeof text, "stream index over MAX_STREAMS(%d)", kMaxStreams);
    throw FFmpegException(text);
  }
  // Negative indexes and a 21st input have no row to store into.
  if (stream >= 0 && InputCount() < kMaxFiles) m_opt.tsScale[InputCount()][stream] = scale;
}

void TCustomFFmpeg::SetMetadata(const std::string& value) {
  // The text is split at the first '=', so the value may contain further '='. open_output_file
  // writes the pairs from last to first, so for a repeated key the first value given is the one
  // kept.
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos) throw FFmpegException("Missing =");
  m_opt.metadata.emplace_back(value.substr(0, equals), value.substr(equals + 1));
}

void TCustomFFmpeg::SetStreamId(const std::string& name, const std::string& value) {
  const std::size_t colon = value.find(':');
  const std::string index = colon == std::string::npos ? value : value.substr(0, colon);
  const std::string id = colon == std::string::npos ? std::string() : value.substr(colon + 1);
  // Both parts must be nonempty, so "3" and "3:" are refused, and so is ":5".
  if (index.empty() || id.empty())
    throw FFmpegException(
        FormatText("Invalid value \"%s\" for option \"%s\", required syntax is \"index:value\"", value.c_str(), name.c_str()));
  const int slot = StrToInt(index);
  const int streamId = StrToInt(id);
  // The table has one entry per stream of an output; other indexes name no stream.
  if (slot >= 0 && slot < kMaxStreams) m_opt.streamIds[slot] = streamId;
}

void TCustomFFmpeg::SetCodecTag(const std::string& name, const std::string& value) {
  // An empty value changes nothing. The std::logic_error is turned into an FFmpegException by
  // SetOption.
  if (value.empty()) return;
  const char* kind = name[0] == 'v' ? "video" : name[0] == 'a' ? "audio" : "subtitle";
  if (value.size() != 4) throw std::logic_error(std::string(kind) + " tag parameter must be 4 chars");
  const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(value[i])); };
  // The four characters are packed low byte first, so "abcd" becomes 0x64636261.
  const std::uint32_t tag = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  (name[0] == 'v' ? m_opt.videoCodecTag : name[0] == 'a' ? m_opt.audioCodecTag : m_opt.subtitleCodecTag) = tag;
}

void TCustomFFmpeg::AddBitstreamFilter(const std::string& name, const std::string& value) {
  // Empty values, and values with no filter name before '=', are ignored.
  if (value.empty() || value[0] == '=') return;
  const std::size_t equals = value.find('=');
  const std::string filterName = value.substr(0, equals);
  const AVBitStreamFilter* filter = ff::avcodec.av_bsf_get_by_name(filterName.c_str());
  // Only the part before '=' must name a known filter. The text after it is stored unchecked as
  // the filter's arguments.
  if (!filter) throw FFmpegException("Unknown bitstream filter " + TrimBlanks(value));
  // The chain is chosen by the first letter of the option: 'v' video, 'a' audio, and otherwise
  // subtitle.
  TBitstreamFilterChain& chain = name[0] == 'v'   ? m_opt.videoBitstreamFilters
                                 : name[0] == 'a' ? m_opt.audioBitstreamFilters
                                                  : m_opt.subtitleBitstreamFilters;
  chain.push_back({filter, equals == std::string::npos ? std::string() : value.substr(equals + 1)});
}

void TCustomFFmpeg::SetTargetOption(const std::string& value) {
  const std::string target = TrimBlanks(value);
  // A "pal-", "ntsc-" or "film-" prefix is split off as the norm, so "pal-dvd" calls
  // set_target("dvd", "pal", "ntsc"). A target without a prefix gets the norm "auto".
  for (const char* norm : {"pal", "ntsc", "film"}) {
    const std::string prefix = std::string(norm) + "-";
    if (target.compare(0, prefix.size(), prefix) == 0) return set_target(target.substr(prefix.size()), norm, "ntsc");
  }
  set_target(target, "auto", "ntsc");
}

void TCustomFFmpeg::SetVstats() {
  // Beside the program when its folder takes files, else in the data folder.
  std::string folder = platform::WithTrailingSeparator(platform::ProgramFolder());
  // The folder is chosen each time the option is given, so "vstats_file" given later replaces this
  // name.
  if (!platform::IsDirectoryWritable(folder)) folder = platform::CommonDataFolder();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char clock[16];
  // The file is named by local time: 14:03:09 gives "vstats_140309.log". Two calls within the same
  // second produce the same name.
  std::strftime(clock, sizeof clock, "%H%M%S", &local);
  m_opt.vstatsFileName = folder + "vstats_" + clock + ".log";
}

void TCustomFFmpeg::LogFormatList(bool pixelFormats) {
  // Index -1 gives the table's header line.
  const int count = pixelFormats ? static_cast<int>(AV_PIX_FMT_NB) : static_cast<int>(AV_SAMPLE_FMT_NB);
  // Lines are formatted into a 128-byte buffer and trimmed before logging, one line per format up
  // to the library's count.
  for (int format = -1; format < count; ++format) {
    char line[128];
    if (pixelFormats)
      ff::avutil.av_get_pix_fmt_string(line, sizeof line, static_cast<AVPixelFormat>(format));
    else
      ff::avutil.av_get_sample_fmt_string(line, sizeof line, static_cast<AVSampleFormat>(format));
    Log(llInfo, TrimBlanks(line));
  }
}

void TCustomFFmpeg::AddStreamToLastOutput(AVMediaType type) {
  // In join mode, m_outputFiles holds the same output once per input, so the back entry is that
  // one shared output.
  if (m_outputFiles.empty()) throw FFmpegException("At least one output file must be specified");
  TOutputFile& output = *m_outputFiles.back();
  if (type == AVMEDIA_TYPE_VIDEO) new_video_stream(output);
  else if (type == AVMEDIA_TYPE_AUDIO) new_audio_stream(output);
  else new_subtitle_stream(output);
}

// Direct setters.

void TCustomFFmpeg::SetStartTime(std::int64_t microseconds) {
  // AV_NOPTS_VALUE is ignored and keeps the current start time.
  if (microseconds != AV_NOPTS_VALUE) m_opt.startTime = microseconds;
}
void TCustomFFmpeg::SetProgramId(int id) {
  // Negative ids are ignored.
  if (id >= 0) m_opt.optProgramId = id;
}
void TCustomFFmpeg::SetVolume(int volume) {
  // Negative volumes are ignored; 256 means the volume is unchanged.
  if (volume >= 0) m_opt.audioVolume = volume;
}
// Stored as given, with no range check, as is the video method below.
void TCustomFFmpeg::SetAudioSyncMethod(int method) { m_opt.audioSyncMethod = method; }
void TCustomFFmpeg::SetVideoSyncMethod(int method) { m_opt.videoSyncMethod = method; }
void TCustomFFmpeg::SetMuxPreload(float seconds) {
  // Zero or negative values are ignored, keeping the previous seconds; the max-delay setter below
  // works the same way.
  if (seconds > 0) m_opt.muxPreload = seconds;
}
void TCustomFFmpeg::SetMuxMaxDelay(float seconds) {
  if (seconds > 0) m_opt.muxMaxDelay = seconds;
}
// Stored as given, as is the format name below. open_output_file clears the format name once it is
// used.
void TCustomFFmpeg::SetVerbose(int verbose) { m_opt.verbose = verbose; }
void TCustomFFmpeg::SetFormatName(const std::string& name) { m_opt.formatName = name; }

}  // namespace reelsmith::engine
