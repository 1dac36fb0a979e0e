// The conversion engine: one TCustomFFmpeg per conversion task, holding
// everything one run of a command-line transcoder holds. Work is described
// to it as a command line is: options (SetOption, or the direct setters),
// then an input file (open_input_file); options, then an output file
// (open_output_file); options after a file apply to the files that follow.
//
// Threads: options are set and files opened by the thread that builds the
// task, before the task runs. Nothing here locks except the process-wide
// codec lock around stream probing and codec set-up.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/FFBaseComponent.h"
#include "component/FFmpegLogger.h"
#include "component/FFmpegPtr.h"
#include "engine/FFmpegException.h"
#include "engine/FrameHooks.h"
#include "engine/OptionState.h"

namespace reelsmith::engine {

// Option-context owners (the contexts only hold option values by name).
struct FormatContextFreer {
  void operator()(AVFormatContext* context) const;
};
struct ScalerContextFreer {
  void operator()(SwsContext* context) const;
};
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextFreer>;
using ScalerContextPtr = std::unique_ptr<SwsContext, ScalerContextFreer>;

// An opened input.
struct TInputFile {
  component::InputFormatPtr context;
  std::string fileName;          // as the caller gave it
  std::int64_t tsOffset = 0;     // microseconds added to every timestamp of this input
};

// One stream of an output as the options created it. The engine owns the
// encoder context (the library's stream no longer carries one); it holds
// the stream's parameters until set-up copies them into the stream.
struct TOutputStreamSetup {
  AVStream* stream = nullptr;            // owned by the output's format context
  component::CodecContextPtr codec;      // encoder parameters; opened during set-up
  const AVCodec* encoder = nullptr;      // the named encoder, or the format's default for the type
  bool streamCopy = false;               // packets are copied; codec holds only the copied facts
  TBitstreamFilterChain bitstreamFilters;
};

// An opened output. In join mode the task lists the same output once per
// input, so outputs are shared.
class TOutputFile {
 public:
  TOutputFile() = default;
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  AVFormatContext* context = nullptr;  // owned; its byte stream too, when opened
  std::string fileName;                // as the caller gave it
  std::string absolutePath;            // of fileName when opened, so a later change of folder cannot mislead
  std::vector<TOutputStreamSetup> streams;

  // Closes the byte stream (when the format has a file and it is open).
  void CloseFile();
};

class TCustomFFmpeg : public component::TFFBaseComponent {
 public:
  TCustomFFmpeg();
  ~TCustomFFmpeg() override;
  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // Frees a previous use and restores every default. Does nothing while the
  // media libraries are not loaded.
  void ResetTask();

  // One command-line option, name without the leading dash. Throws
  // FFmpegException (or std::invalid_argument for a value that is not a
  // number, std::logic_error for a codec tag that is not 4 characters).
  void SetOption(const std::string& name, const std::string& value);

  // Offers the pair to the option contexts (and to the private options of
  // the encoders and muxer chosen so far). True when one accepted it.
  bool set_generic_option(const std::string& name, const std::string& value);

  // Copies every generic option that was set, and whose flags hold every bit
  // of mask, from an option context into a real codec or format context.
  void apply_context_options(void* target, void* source, int mask);
  // Sets the pending private options of a kind on a real encoder's or
  // muxer's private data, where that object knows them with the mask's flags.
  void apply_private_options(void* privateData, TPrivateOptionKind kind, int mask);

  // "apre", "vpre", "spre" or "fpre" and a preset name or file. Throws.
  void load_preset(const std::string& kind, const std::string& name);
  // "vcd", "svcd", "dvd", "dv", "dv50"; norm "pal"/"ntsc"/"film" or anything
  // else to detect; fallback "film", "ntsc" or anything else (PAL). Throws.
  void set_target(const std::string& type, const std::string& norm, const std::string& fallbackNorm);

  // Direct setters of the component.
  void SetStartTime(std::int64_t microseconds);  // ignored when AV_NOPTS_VALUE
  void SetProgramId(int id);                      // ignored when negative
  void SetVolume(int volume);                     // ignored when negative
  void SetAudioSyncMethod(int method);
  void SetVideoSyncMethod(int method);
  void SetMuxPreload(float seconds);   // ignored unless > 0
  void SetMuxMaxDelay(float seconds);  // ignored unless > 0
  void SetVerbose(int verbose);
  void SetFormatName(const std::string& name);

  // True when the input was added; else LastErrMsg says why. Throws
  // FFmpegException for a forced format that does not exist.
  bool open_input_file(const std::string& fileName);
  // The number of outputs after the call, or -1 with LastErrMsg.
  int open_output_file(const std::string& fileName, bool join);

  // Add one stream to an output; throw FFmpegException on failure.
  void new_video_stream(TOutputFile& output);
  void new_audio_stream(TOutputFile& output);
  void new_subtitle_stream(TOutputFile& output);

  struct TInputKinds {
    bool video = false, audio = false, subtitle = false;
  };
  // Which stream types the opened inputs (or only the first) have.
  TInputKinds check_audio_video_sub_inputs(bool firstInputOnly);

  // The reason of the last failure that returned False or -1.
  const std::string& LastErrMsg() const { return m_lastError; }

  // What the task holds, for its owner and for tests.
  const TOptionState& Options() const { return m_opt; }
  int InputCount() const { return static_cast<int>(m_inputFiles.size()); }
  int OutputCount() const { return static_cast<int>(m_outputFiles.size()); }
  const TInputFile& InputFile(int index) const { return m_inputFiles.at(index); }
  TOutputFile& OutputFile(int index) const { return *m_outputFiles.at(index); }
  // Decoder chosen for each input stream, numbered across the inputs.
  const std::vector<const AVCodec*>& InputCodecs() const { return m_inputCodecs; }
  bool Joining() const { return m_join; }
  std::int64_t ExpectedTotalDuration() const { return m_expectedTotalDuration; }
  const std::vector<std::string>& SetOptionNames() const { return m_setOptionNames; }
  bool UsesFrameHooks() const { return m_useFrameHooks; }
  const std::vector<TPendingOption>& PendingPrivateOptions(TPrivateOptionKind kind) const {
    return m_privateOptions[static_cast<int>(kind)];
  }
  AVCodecContext* CodecOptions(AVMediaType type) const { return m_codecOptions.at(type).get(); }
  AVFormatContext* FormatOptions() const { return m_formatOptions.get(); }

 protected:
  // Releases files, option contexts and buffers. Libraries must be loaded.
  void FreeTaskResources();

  void Log(component::TLogLevel level, const std::string& message);
  void LogFmt(component::TLogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));

 private:
  // Option parser pieces (OptionParser.cpp).
  void SetCodecName(std::string& name, bool& streamCopy, const std::string& value);
  void SetBitRate(const std::string& name, const std::string& value);
  void SetAspect(const std::string& value);
  void SetCrop(const std::string& name, const std::string& value);
  void SetMatrix(std::optional<TQuantMatrix>& matrix, const std::string& value);
  void SetStreamMap(const std::string& value);
  void SetMetaDataMap(const std::string& value);
  void SetTimestampScale(const std::string& value);
  void SetMetadata(const std::string& value);
  void SetStreamId(const std::string& name, const std::string& value);
  void SetCodecTag(const std::string& name, const std::string& value);
  void AddBitstreamFilter(const std::string& name, const std::string& value);
  void SetTargetOption(const std::string& value);
  void SetVstats();
  void LogFormatList(bool pixelFormats);
  void AddStreamToLastOutput(AVMediaType type);
  std::int64_t ParseTimeOption(const std::string& name, const std::string& value, bool duration);

  // Generic option store (GenericOptions.cpp).
  void CreateOptionContexts();
  bool SetPrivateOption(TPrivateOptionKind kind, const std::string& name, const std::string& value, int& result);

  // Codec lookup: no name gives no codec and success; otherwise the codec
  // or False with LastErrMsg (OutputStreams.cpp).
  bool find_codec(const std::string& name, AVMediaType type, bool encoder, int strict, const AVCodec*& codec);
  // Sets a new stream's pixel format, sample format and rate to ones the
  // encoder lists (OutputStreams.cpp).
  void choose_pixel_format(AVCodecContext* codec, const AVCodec* encoder);
  void choose_sample_format(AVCodecContext* codec, const AVCodec* encoder);
  void choose_sample_rate(AVCodecContext* codec, const AVCodec* encoder);
  TOutputStreamSetup& AddOutputStream(TOutputFile& output, AVMediaType type, const AVCodec* encoder);
  void SetupGlobalHeader(TOutputFile& output, AVCodecContext* codec, AVMediaType type);
  // The encoder for a new stream of a type: the named one (throws the
  // lookup's message) or the output format's default; codecId is set even
  // when no encoder of the default codec exists.
  const AVCodec* ChooseEncoder(const TOutputFile& output, AVMediaType type, const std::string& name, AVCodecID& codecId);
  // Generic options of the type, then the encoder's pending private options.
  void ApplyEncoderOptions(AVCodecContext* codec, const AVCodec* encoder, TPrivateOptionKind kind, int mask);

  // State.
  TOptionState m_opt;

  // Option contexts, created by ResetTask: one codec context per media type
  // (video, audio, data, subtitle, attachment), a format and a scaler context.
  std::array<component::CodecContextPtr, AVMEDIA_TYPE_NB> m_codecOptions;
  FormatContextPtr m_formatOptions;
  ScalerContextPtr m_scalerOptions;
  std::vector<std::string> m_setOptionNames;  // generic names that were set, in order, without repeats
  std::array<std::vector<TPendingOption>, kPrivateOptionKinds> m_privateOptions;

  std::vector<TInputFile> m_inputFiles;
  std::vector<const AVCodec*> m_inputCodecs;  // one per input stream across the inputs; null = default decoder
  std::vector<std::shared_ptr<TOutputFile>> m_outputFiles;  // join mode repeats the one output

  TFrameHookChain m_frameHooks;  // "vhook" plug-ins, in the order added
  bool m_useFrameHooks = false;  // the chain is in use; cleared when a hook stops for the rest of the task

  std::int64_t m_expectedTotalDuration = -1;  // microseconds; -1 = unknown
  bool m_join = false;
  std::string m_lastError;

  // Run flags; the run itself sets and reads them.
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_finished{false};
  std::atomic<bool> m_terminated{false};
};

// The component's task engine.
class TFFmpeg : public TCustomFFmpeg {};

}  // namespace reelsmith::engine
