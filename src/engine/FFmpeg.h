// The conversion engine: one TCustomFFmpeg per conversion task, holding
// everything one run of a command-line transcoder holds. Work is described
// to it as a command line is: options (SetOption, or the direct setters),
// then an input file (open_input_file); options, then an output file
// (open_output_file); options after a file apply to the files that follow.
//
// Threads: options are set and files opened by the thread that builds the
// task, before the task runs. Start runs the task in the calling thread or
// in a worker of its own (EngineThreads.h). Apart from the pause gate, the
// run events, the I/O watch (IoWatch.h) and the preview mailbox, nothing
// here locks except the process-wide codec lock around stream probing and
// codec set-up.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/FFBaseComponent.h"
#include "component/FFmpegLogger.h"
#include "component/FFmpegPtr.h"
#include "engine/EngineOwners.h"
#include "engine/Bitmap.h"
#include "engine/BitmapConversion.h"
#include "engine/Deinterlacer.h"
#include "engine/EngineThreads.h"
#include "engine/FFmpegException.h"
#include "engine/FrameHooks.h"
#include "engine/IoWatch.h"
#include "engine/OptionState.h"
#include "engine/RunState.h"
#include "platform/BandPool.h"

namespace reelsmith::engine {

// An opened input.
struct TInputFile {
  component::InputFormatPtr context;
  std::string fileName;          // as the caller gave it
  std::int64_t tsOffset = 0;     // microseconds added to every timestamp of this input
  // After a seek ("ss"): where the requested start lies on this input's
  // shifted timeline (microseconds). Seeking lands on the key frame before
  // it; decoded frames before the mark are not output.
  std::int64_t startMark = AV_NOPTS_VALUE;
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
  OutputFormatPtr context;             // with its byte stream, when opened
  bool headerWritten = false;          // the run wrote the header; the trailer is due
  bool trailerTried = false;           // av_write_trailer was called; it is not called again
  bool finalised = false;              // trailer written and byte stream closed, both without a failure
  std::string fileName;                // as the caller gave it
  std::string absolutePath;            // of fileName when opened, so a later change of folder cannot mislead
  std::vector<TOutputStreamSetup> streams;

  // Closes the byte stream (when the format has a file and it is open).
  // Returns 0, or the library's error code when a write into the stream or
  // its closing failed.
  int CloseFile();
};

// The engine's notifications, called in the thread that runs the task.
// The custom hook gets every decoded picture; it may paint on the bitmap
// and leaves update True to have the picture taken back, or sets stopHook
// to end the calls for the rest of the task.
using TCustomHookNotify =
    std::function<void(TBitmap& bitmap, int frameNumber, std::int64_t pts, bool& update, bool& stopHook)>;
// A picture being encoded, at most every preview interval; pts in microseconds.
using TPreviewNotify = std::function<void(const TBitmap& bitmap, int frameNumber, std::int64_t pts)>;
struct TProgressReport {
  int fileIndex = 0;               // input being read; -1 for the last report
  int frameNumber = -1;            // of the first active video stream; -1 without one
  int fps = -1;
  float quality = -1.0f;
  float bitRate = 0.0f;            // kbit/s
  std::int64_t totalSize = 0;      // bytes of output 0
  std::int64_t currentDuration = 0;  // microseconds written
  std::int64_t totalDuration = -1;   // expected, microseconds; -1 unknown
};
using TProgressNotify = std::function<void(const TProgressReport& report)>;
using TTerminateNotify = std::function<void()>;

// A floating window that shows preview pictures (preview flag bit 0). It
// is made (by the factory), shown and destroyed in the main thread only,
// the thread of the installed main-thread dispatcher (without one, the
// thread that runs the task). Show gets the latest picture; it returns
// false when the window is gone (the user closed it), which clears bit 0.
class TPreviewWindow {
 public:
  virtual ~TPreviewWindow() = default;
  virtual bool Show(const TBitmap& bitmap, int frameNumber, std::int64_t pts) = 0;
};
// Makes the window; called in the main thread for the first picture to
// show while bit 0 is set and no window exists.
using TPreviewWindowFactory = std::function<std::unique_ptr<TPreviewWindow>()>;

// Preview flag bits.
inline constexpr int kPreviewWindow = 1;
inline constexpr int kPreviewBitmap = 2;

// A task's preview flags and the mailbox of its preview window, shared by
// the task's worker and the main thread. The worker drops the latest
// picture into the one slot and, while no call is waiting for it in the
// main thread's queue, posts one that takes the picture and shows it; the
// worker never waits for the main thread. The task and every posted call
// hold the mailbox, so that a call that runs after the task is gone still
// finds it.
struct TPreviewMailbox {
  std::atomic<int> flags{0};          // the task's preview flag bits; any thread
  std::atomic<bool> taskGone{false};  // no window is made any more

  std::mutex lock;                // held only to swap a picture in or out, or to copy the factory
  TBitmap picture;                // guarded by lock: the latest picture, not taken yet
  int frameNumber = 0;            // guarded by lock
  std::int64_t pts = 0;           // guarded by lock
  bool deliveryPosted = false;    // guarded by lock: a call that takes `picture` is queued
  TPreviewWindowFactory factory;  // guarded by lock; set before the run

  // Main thread only.
  std::unique_ptr<TPreviewWindow> window;
  TBitmap shown;  // the picture last taken out of the slot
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
  // FFmpegException with the text the user reads (a value that is not a
  // number: "'abc' is not a valid integer value").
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
  void SetRecordingTimestamp(std::int64_t secondsSince1970) { m_opt.recordingTimestamp = secondsSince1970; }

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
    bool coverPicture = false;  // a still attached to a file; not counted as video
  };
  // Which stream types the opened inputs (or only the first) have.
  TInputKinds check_audio_video_sub_inputs(bool firstInputOnly);

  // The reason of the last failure that returned False or -1.
  const std::string& LastErrMsg() const { return m_lastError; }

  // Runs the task to its end in the calling thread: set-up, packet loop,
  // flush, trailers, release of everything opened, then the terminate
  // notification. Errors end the run; ErrorOccurred and ErrorMessage say why.
  void run_task();

  // Starts the task once. Threaded: returns its worker, suspended, which
  // the caller starts with Resume; not threaded: runs the task here and
  // returns null. A task that is running or already terminated is left
  // alone (null). A task without an output, or without an input, is ended
  // at once with the reason as its error (null).
  TConvertThread* Start(bool threaded, platform::ThreadPriority priority);
  // Ends a task that never ran (its terminate notification included) in a
  // TDoTerminateThread; a running or terminated task is left alone.
  void TerminateUnstarted();
  // Wait until the worker has ended the run / until the terminate thread
  // has ended the task; at once when there is none. Called in the main
  // thread, they keep running the calls queued for it while they wait.
  // Waiting for a stopped run also ends its waiting I/O (IoWatch.h).
  void WaitForRunDone();
  void WaitForTerminateDone() { m_terminateDone.WaitServingMainThread(); }

  // From any thread: the loop ends at the top of its next round and frame
  // repetition stops, a read that waits for data ends; the outputs are
  // still finalised (unless they take nothing any more: IoWatch.h).
  void RequestStop();
  // From any thread: the run waits at its next packet (files stay open)
  // until Resume; Stop also opens the gate.
  void Pause();
  void Resume();
  bool Paused() const;

  bool Running() const { return m_running; }
  bool Terminated() const { return m_terminated; }
  bool Finished() const { return m_finished; }
  bool StopRequested() const { return m_stopRequested; }
  bool ErrorOccurred() const { return m_errorOccurred; }
  const std::string& ErrorMessage() const { return m_errorMessage; }

  // Notifications; set before the run starts.
  void SetOnCustomHook(TCustomHookNotify handler) { m_onCustomHook = std::move(handler); }
  void SetOnPreviewBitmap(TPreviewNotify handler) { m_onPreviewBitmap = std::move(handler); }
  void SetOnProgress(TProgressNotify handler) { m_onProgress = std::move(handler); }
  void SetOnTerminate(TTerminateNotify handler) { m_onTerminate = std::move(handler); }
  void SetPreviewWindowFactory(TPreviewWindowFactory factory);
  // Preview flag bits kPreviewWindow and kPreviewBitmap; any thread.
  // Clearing kPreviewWindow destroys the window in the main thread: at once
  // when called there, else by a call posted to it.
  void SetPreviewFlags(int flags);
  int PreviewFlags() const;
  // Microseconds between progress notifications (default 500000).
  void SetProgressInterval(std::int64_t microseconds) { m_progressInterval = microseconds; }

  // Run counters, for the owner and for tests.
  int DuplicatedFrames() const { return m_dupFrames; }
  int DroppedFrames() const { return m_dropFrames; }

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

  // The run (TaskRun.cpp, TranscodeSetup.cpp, Progress.cpp).
  void run_transcode();
  void transcode_setup();
  void report_progress(bool isLastReport, int inputIndex);
  // Input packets, encoding and writing (InputPackets.cpp, PacketWriting.cpp).
  // packet null: drain the stream's decoder and the encoders it feeds.
  int process_input_packet(TInputStream& ist, int index, const AVPacket* packet);
  void write_packet(TOutputFile& file, AVPacket* packet, TOutputStream& ost);
  // After a failed run: finalises what can still be finalised, deletes the
  // rest and logs which (TaskRun.cpp).
  void SettleFailedOutputs();
  // The text of a failed write into an output by a library call.
  std::string WriteFailure(const TOutputFile& file, const char* call, int result) const;
  // Sends one frame (null: drain) to the stream's encoder and writes every
  // packet it gives, with timestamps in the stream's time base. Counts the
  // bytes, keeps the quality side data and the pass-1 statistics. Returns
  // the bytes of the packets written; throws `failure` when encoding fails.
  int encode_and_write(TOutputFile& file, TOutputStream& ost, const AVFrame* frame, const char* failure);
  void output_subtitle(TOutputFile& file, TOutputStream& ost, TInputStream& ist, AVSubtitle& subtitle,
                       std::int64_t pts);

  // Audio path (AudioOutput.cpp).
  void setup_audio_output(TOutputStream& ost, TInputStream& ist);
  void do_audio_out(TOutputFile& file, TOutputStream& ost, TInputStream& ist, const AVFrame& samples);
  void flush_audio_encoder(TOutputFile& file, TOutputStream& ost);
  // The stream's converter for these samples, made on first need; null when
  // they go to the FIFO as they are.
  SwrContext* AudioConverter(TOutputStream& ost, const AVFrame& samples);
  // Keeps the output clock in step with the input clock: returns how many
  // leading samples to drop (all: drop the call) and sets the samples of
  // silence to insert before them.
  int AdjustAudioClock(TOutputStream& ost, TInputStream& ist, const AVFrame& samples, std::int64_t& silence);
  // Appends samples (data null with a converter: what it still holds) to
  // the stream's FIFO; false when a failed conversion dropped them.
  bool ConvertIntoFifo(TOutputStream& ost, SwrContext* converter, std::uint8_t* const* data, int count);
  // Encodes every full encoder frame the FIFO holds; with last, also the
  // remainder, padded with silence unless the encoder takes a short frame.
  void EncodeAudioFifo(TOutputFile& file, TOutputStream& ost, bool last);

  // Video path (VideoOutput.cpp, CustomHook.cpp, Preview.cpp, VideoFilters.cpp, VideoStats.cpp).
  void setup_video_output(TOutputStream& ost, TInputStream& ist);
  void prepare_video_frame(TInputStream& ist, AVFrame& picture);
  int output_video_frame(TOutputFile& file, TOutputStream& ost, TInputStream& ist, AVFrame& picture);
  int configure_video_filters(TInputStream& ist, TOutputStream& ost);
  // Filter graph of an output stream: a decoded picture of its source in,
  // filtered pictures out.
  void push_filter_frame(TOutputStream& ost, const TInputStream& ist, AVFrame& picture);
  bool pull_filtered_frame(TOutputStream& ost, AVFrame& filtered);
  void write_video_stats(TOutputFile& file, TOutputStream& ost, int frameSize);
  void flush_video_encoder(TOutputFile& file, TOutputStream& ost);
  // Video path helpers.
  void RunCustomHook(const TInputStream& ist, const AVFrame& source, bool& ownPicture);
  void StopCustomHook();
  int VideoFramesToWrite(const TOutputFile& file, TOutputStream& ost);
  void FollowSizeChange(TOutputStream& ost, const TInputStream& ist, int width, int height, int format);
  AVFrame* PictureForEncoder(TOutputStream& ost, const TInputStream& ist, AVFrame& picture);
  void FeedPreview(const AVFrame& picture, const AVCodecContext& encoder);
  // Bit 0: the converted picture into the mailbox, and a call that shows it
  // posted to the main thread unless one is waiting there already.
  void MailPreview(std::int64_t pts);
  // The task is going: its window is destroyed in the main thread, and no
  // call still queued there makes another.
  void ReleasePreviewWindow();
  int ScalerFlags() const;
  int PictureThreads() const;
  void ReleaseVideoPathState();
  // Waits while the task is paused; false when a stop was requested.
  bool WaitWhilePaused();

  // Set-up pieces (TranscodeSetup.cpp).
  int RealOutputCount() const;
  void DumpOutputFormats();
  void ReportStreamMapping();
  [[noreturn]] void FailAfterReport(const std::string& message);
  void CreateDecoderContext(TInputStream& ist, int index);
  void BuildStreamTables();
  void MapOutputStream(TOutputStream& ost, int outputIndex, int streamIndex, std::size_t& nextMap);
  void SetupStreamCopy(TOutputStream& ost, TInputStream& ist);
  void SetupTwoPass(TOutputStream& ost, int number);
  void OpenEncoders();
  void OpenDecoder(TInputStream& ist, int index);
  void OpenDecoders();
  void SetupBitstreamFilters(TOutputStream& ost);
  void CopyChapters();
  // Run pieces (TaskRun.cpp, InputPackets.cpp).
  int ChooseInput();
  bool ReadAndProcessPacket(int fileIndex);
  bool ChangeJoinSegment(int& segment);
  int DecodeAndOutput(TInputStream& ist, int index, const AVPacket* packet);
  void DrainInputStream(TInputStream& ist, int index, bool drainEncoders);
  void FilterAndWrite(TOutputFile& file, TOutputStream& ost, AVPacket* packet, std::size_t filterIndex);
  void CopyPacket(TOutputFile& file, TOutputStream& ost, TInputStream& ist, const AVPacket& packet);
  void OutputDecodedFrame(TInputStream& ist, int index, AVFrame& frame);
  bool BeforeStartMark(const TInputStream& ist, const AVFrame& frame) const;
  void CloseCodecs();
  void ReleaseRunState();

  // The end of a task that does not run (no output or input, or stopped
  // before it started): running := false, terminated := true, then the
  // terminate notification, as run_task ends. Exceptions of the
  // notification are logged and dropped.
  void DoTerminate();

  void Log(component::TLogLevel level, const std::string& message);
  void LogFmt(component::TLogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));

 private:
  friend class TConvertThread;
  friend class TDoTerminateThread;
  // Thread pieces (EngineThreads.cpp).
  void ConvertThreadBody();
  void DoTerminateThreadBody();
  // Stops a run and waits for the task's threads (destruction).
  void EndThreads();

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
  // Some input (or the first) has a subtitle of the kind (bitmap or text)
  // the codec carries; true while no input is open.
  bool HasSubtitleOfKind(AVCodecID codec, bool firstInputOnly) const;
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

  // Run flags: written by the run, read by any thread; the stop request is
  // written by the controlling thread and read once per loop round.
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_finished{false};
  std::atomic<bool> m_terminated{false};
  // The interrupt callbacks of the task's inputs and outputs, and the
  // wake-up of their waiting transfers after a stop.
  TIoWatch m_io{m_stopRequested};
  bool m_errorOccurred = false;  // written by the run
  std::string m_errorMessage;    // written by the run

  // Threads (EngineThreads.cpp). The events are reset when their thread is
  // made, before anyone can wait on them, and set when it has done its
  // work; both are set while nothing runs. The thread objects are made by
  // the thread that starts the task and kept until destruction, which
  // joins them.
  TRunEvent m_runDone{true};
  TRunEvent m_terminateDone{true};
  std::unique_ptr<TConvertThread> m_convertThread;
  std::unique_ptr<TDoTerminateThread> m_doTerminateThread;

  mutable std::mutex m_pauseLock;
  std::condition_variable m_pauseChanged;
  bool m_paused = false;  // guarded by m_pauseLock

  // Notification slots: set before the run, called in the run's thread.
  TCustomHookNotify m_onCustomHook;
  TPreviewNotify m_onPreviewBitmap;
  TProgressNotify m_onProgress;
  TTerminateNotify m_onTerminate;
  // The preview flags and the window's mailbox; never null.
  const std::shared_ptr<TPreviewMailbox> m_preview = std::make_shared<TPreviewMailbox>();

  // Run state (the run's thread only). Built by the set-up, released at
  // the end of run_transcode.
  std::vector<TInputFileState> m_inputFileStates;
  std::vector<TInputStream> m_inputStreams;
  std::vector<std::unique_ptr<TOutputStream>> m_outputStreams;
  int m_segmentStreamCount = 0;  // join mode: streams of output 0
  std::int64_t m_progressInterval = 500000;  // microseconds
  static constexpr std::int64_t kPreviewInterval = 100000;  // microseconds
  std::int64_t m_timerStart = 0;
  std::int64_t m_videoSize = 0, m_audioSize = 0, m_extraSize = 0;  // bytes written
  int m_dupFrames = 0, m_dropFrames = 0;
  bool m_dupDropChanged = false;
  std::array<int, 52> m_qpHistogram{};
  int m_frameCounter = 0;  // decoded pictures that entered prepare_video_frame
  FilePtr m_vstatsFile;
  std::vector<std::uint8_t> m_subtitleBuffer;  // encoded subtitles; this task's own
  // Reused by the run for every frame or packet of their kind; allocated
  // when the run starts, released with the run state.
  component::FramePtr m_decodedFrame;
  component::FramePtr m_filteredFrame;  // out of a stream's filter graph
  component::PacketPtr m_encodedPacket;  // out of an encoder
  component::PacketPtr m_copiedPacket;   // a stream-copy packet with its rewritten timestamps

  // Video path state (VideoOutput.cpp and friends): hook buffer, RGB
  // conversion states, filter graph, preview timing.
  std::vector<FilterGraphPtr> m_filterGraphs;  // one per filtered output stream, which keeps its ends
  component::FramePtr m_hookFrame;      // the hooks' working picture; the decoded picture then shares it
  component::FramePtr m_pictureRef;     // a reference to a picture, held within one call
  TDeinterlacer m_deinterlacer;
  TBitmapConversion m_hookBitmap;       // the custom hook's bitmap and scalers
  // The threads the custom hook's picture routines split the bitmap over:
  // made at the hook's first picture when the codec threads give more than
  // one, then kept with the run.
  std::unique_ptr<platform::TBandPool> m_hookBands;
  TBitmapConversion m_previewBitmap;    // the preview's bitmap and scalers
  TBitmap m_previewCopy;                // the copy of a picture for the mailbox, swapped with its slot
  std::int64_t m_lastPreviewTime = 0;   // wall clock of the last preview, microseconds
};

// The component's task engine.
class TFFmpeg : public TCustomFFmpeg {};

}  // namespace reelsmith::engine
