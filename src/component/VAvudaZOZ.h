// The conversion component: an ordered list of tasks, each one engine
// (engine::TFFmpeg) with one input and up to 20 outputs, described by two
// plain records; the runs of that list, one task after another or several
// at a time, in worker threads or in the caller's thread; and the four
// events through which a run talks to the application.
//
// Calling order: ClearTasks; for each file InitInputOptions, fill, AddTask;
// InitOutputOptions, fill, SetOutputFile with the returned index; then
// StartTask. To read a file's facts only: AddTask, InputProbe(index, 0),
// RemoveTask(index).
//
// Threads: the task-list operations (AddTask, SetOutputFile, RemoveTask,
// ClearTasks, InputProbe, Task), StartTask and the property setters belong
// to the main thread and take no lock; while a run is active (Working) the
// list operations throw "Cannot <operation> while working.", so no worker
// ever sees the list change. Stop, Pause and Resume may be called from any
// thread, event handlers included. The events arrive as the Event section
// says; no thread of the component waits for the main thread while it
// holds a lock of the component.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "component/EventSlot.h"
#include "component/FFBaseComponent.h"
#include "component/TerminateDelivery.h"
#include "engine/FFmpeg.h"
#include "platform/ThreadPriority.h"
#include "probe/AVProbe.h"

namespace reelsmith::component {

// Output metadata. TimeStamp is a local date-time in days since
// 1899-12-30: below 0 not applied, exactly 0 the current time.
struct TStreamInfo {
  double TimeStamp = -1.0;
  int Year = -1;   // applied when > 0
  int Track = -1;  // applied when > 0
  std::string Title, Author, Copyright, Comment, Album, Genre;  // each applied when not empty
};

// One input. Times in microseconds; AV_NOPTS_VALUE means "not set".
struct TInputOptions {
  std::string FileName;    // when empty, AddTask writes its file name here
  std::string FileFormat;  // forced demuxer; empty probes
  std::int64_t StartTime = AV_NOPTS_VALUE;
  int ProgramID = -1;      // negative: not set
  std::string ExtOptions;  // option lines, see AddTask
};

// One output. Each field reaches the engine under the rule noted beside it;
// a field that is not applied leaves the engine's default, or what an
// option line set, in place.
struct TOutputOptions {
  std::string FileName;               // when empty, SetOutputFile writes its file name here
  std::string FileFormat;             // "f", when not empty
  int PacketSize = -1;                // "packetsize", > 0
  int MuxRate = -1;                   // "muxrate", > 0
  float MuxDelay = -1.0f;             // seconds, > 0
  float MuxPreload = -1.0f;           // seconds, > 0
  std::string AudioCodec;             // codec default, see SetOutputFile
  std::string AudioPreset;            // codec default
  bool DisableAudio = false;          // "an", only true is applied
  int Volume = -1;                    // "vol" (256 = unchanged), >= 0
  int AudioChannels = -1;             // "ac", > 0
  int AudioSampleRate = -1;           // "ar", > 0
  int AudioBitrate = -1;              // "ab", > 0
  int AudioBitrateTolerance = -1;     // "abt", > 0
  std::string AudioLanguage;          // "alang", always
  int AudioSync = 0;                  // "async", always
  std::string AudioTag;               // "atag", when not empty
  std::string VideoCodec;             // codec default
  std::string VideoPreset;            // codec default
  bool DisableVideo = false;          // "vn", only true
  std::string FrameRate;              // "r", when not empty
  std::string FrameSize;              // "s", codec default
  std::string Aspect;                 // "aspect", when not empty
  int CropTop = -1, CropBottom = -1, CropLeft = -1, CropRight = -1;  // each when > 0
  int GOPSize = -1;                   // "g", > 0
  int VideoBitrate = -1;              // "vb", > 0
  int MaxRate = -1;                   // "maxrate", > 0
  int MinRate = -1;                   // "minrate", > 0
  int VideoBitrateTolerance = -1;     // "bt", > 0
  int BufSize = -1;                   // "bufsize", > 0
  int VideoSync = -1;                 // "vsync" (-1 automatic), always
  std::string VideoTag;               // "vtag", when not empty
  std::string VideoFilters;           // "vf", codec default
  std::string VideoLanguage;          // "vlang", always
  std::string SubtitleCodec;          // codec default
  std::string SubtitlePreset;         // codec default
  bool DisableSubtitle = false;       // "sn", only true
  std::string SubtitleLanguage;       // "slang", always
  bool InputSync = false;             // "isync", always
  bool CopyTimestamps = false;        // "copyts", only true
  std::int64_t StartTime = AV_NOPTS_VALUE;  // "ss", unless not set
  std::int64_t Duration = AV_NOPTS_VALUE;   // "t", unless not set
  TStreamInfo Metadata;
  int TargetType = 0;                 // 1 "vcd", 2 "svcd", 3 "dvd"; anything else: no target
  int TargetNorm = 0;                 // 1 "pal", 2 "ntsc", anything else automatic
  int TargetFallbackNorm = 1;         // 1 "pal", anything else "ntsc"
  bool CustomHook = false;            // the task's frame hook raises OnCustomHook
  bool Join = false;                  // the output joins the task's inputs
  std::string ExtOptions;             // option lines, see SetOutputFile
};

// Reset a record to the defaults above.
void InitInputOptions(TInputOptions& options);
void InitOutputOptions(TOutputOptions& options);

// Event records. Every delivery hands the handler a record of its own,
// valid during the call only. Times in microseconds.
struct THookInfo {
  int TaskIndex = -1;
  engine::TBitmap* Bitmap = nullptr;  // the decoded frame as 24-bit BGR, owned by the engine; may be drawn on
  int FrameNumber = 0;                // frames the task has decoded, this one included
  std::int64_t PTS = 0;
  bool Update = true;     // leave true to have the bitmap taken back into the frame
  bool StopHook = false;  // set true to end the hook for the rest of the task
};
using PHookInfo = THookInfo*;

struct TPreviewInfo {
  int TaskIndex = -1;
  const engine::TBitmap* Bitmap = nullptr;  // a copy of the frame being encoded, valid during the call
  int FrameNumber = 0;
  std::int64_t PTS = 0;
};

struct TProgressInfo {
  int TaskIndex = -1;
  int FileIndex = 0;           // input of the last packet; -1 in a task's final report
  int FrameNumber = 0;         // frames encoded by the first video output
  int FPS = 0;                 // since the task started; 0 during the first second
  float Quality = -1.0f;       // encoder quantiser of the first video output; -1 unknown
  float BitRate = 0.0f;        // kbit/s
  std::int64_t TotalSize = 0;  // bytes written
  std::int64_t CurrentDuration = 0;
  std::int64_t TotalDuration = -1;  // expected length; -1 unknown
};
using PProgressInfo = TProgressInfo*;

struct TTerminateInfo {
  int TaskIndex = -1;  // -1: the whole run has ended
  bool Finished = false;
  bool ErrorOccurred = false;
  std::string ErrorMessage;
};

// Sender is always the component.
using TCustomHookEvent = std::function<void(TFFBaseComponent* Sender, PHookInfo AHookInfo)>;
using TPreviewBitmapEvent = std::function<void(TFFBaseComponent* Sender, const TPreviewInfo& APreviewInfo)>;
using TProgressEvent = std::function<void(TFFBaseComponent* Sender, PProgressInfo AProgressInfo)>;
using TTerminateEvent = std::function<void(TFFBaseComponent* Sender, const TTerminateInfo& ATerminateInfo)>;

class TCustomVAvudaZOZ : public TFFBaseComponent {
 public:
  TCustomVAvudaZOZ();
  // Stops what still runs (serving main-thread deliveries meanwhile when
  // called in the main thread), waits for events being delivered, then
  // frees the tasks.
  ~TCustomVAvudaZOZ() override;
  TCustomVAvudaZOZ(const TCustomVAvudaZOZ&) = delete;
  TCustomVAvudaZOZ& operator=(const TCustomVAvudaZOZ&) = delete;

  // Loads the converter's media libraries, first from `folder`. False with
  // LastErrMsg set to the loader's text.
  bool LoadAVLib(const std::string& folder);

  // --- Task list (main thread) -------------------------------------------
  //
  // Option lines (ExtOptions of both records): the text is trimmed; CR LF,
  // CR, LF and the literal "<CRLF>" each end a line; a line is split at its
  // first "=" into name (lower-cased) and value (the rest, "=" included);
  // each becomes one engine option (engine::TCustomFFmpeg::SetOption).

  // A new task reading `fileName`; its position, or -1 with LastErrMsg.
  // The input lines are applied, except "newvideo", "newaudio",
  // "newsubtitle", "apre", "vpre", "spre", "vfilters" and "vf"; then the
  // record's fields, which therefore win over lines for the same option.
  int AddTask(const std::string& fileName, TInputOptions* options = nullptr);
  // Adds one output (at most 20) to the task. False with LastErrMsg.
  // The codec options "acodec", "vcodec", "scodec", "apre", "vpre", "spre",
  // "s" and "vf" (a "vfilters" line counts as "vf") take the record's field
  // when it is set, else the first line of that name; later lines of those
  // names are queued for the streams that "newaudio", "newvideo" and
  // "newsubtitle" lines add after the output is opened. The other lines
  // apply before the record's fields.
  bool SetOutputFile(int taskIndex, const std::string& fileName, TOutputOptions* options = nullptr);
  // Frees the task; later tasks move down by one. Throws std::out_of_range.
  void RemoveTask(int taskIndex);
  // Frees every task and returns to idle; allowed while working only once
  // the run has been reported ended (AllTerminated). Waits, serving the
  // main thread, until the run's OnTerminate deliveries have been made, so
  // it cannot be called from an OnTerminate handler (std::logic_error):
  // such a handler passes the call to the main thread.
  void ClearTasks();
  int TaskCount() const { return static_cast<int>(m_tasks.size()); }
  // The probe describing an opened input of a task, before the run: a
  // run's worker owns the demuxer it describes, so StartTask closes every
  // probe and, while working, InputProbe throws "Cannot InputProbe while
  // working.". Throws std::out_of_range for a bad index.
  probe::TAVProbe& InputProbe(int taskIndex, int inputIndex);
  // A task's engine, for reading its state. Throws std::out_of_range.
  const engine::TFFmpeg& Task(int taskIndex) const;
  const std::string& LastErrMsg() const { return m_lastErrMsg; }
  // A probe of the component's own, for describing any file.
  probe::TAVProbe& AVProbe() { return *m_probe; }

  // --- Runs ---------------------------------------------------------------

  // Runs the list. Concurrency <= 0: every task in the calling thread, one
  // after another; returns when all have ended. N > 0: N tasks in worker
  // threads, each ending task starting the next; returns at once (throws
  // std::system_error, with nothing started, when the run's delivery
  // thread cannot be made). Each task's end raises OnTerminate, and after
  // the last one OnTerminate with TaskIndex -1 ends the run (at once for an
  // empty list).
  void StartTask(int concurrency);
  // Ends the run: no further task starts; running tasks are asked to stop
  // (their outputs are still finalised), tasks not started yet are ended
  // without running. With waitForStop it returns when all have ended,
  // serving main-thread deliveries meanwhile when called in the main
  // thread. Called from inside one of this component's event handlers it
  // never waits (the handler's own task could not end while it waits): the
  // stop then completes after the handler returns. Does nothing when no
  // run is active.
  void Stop(bool waitForStop);
  // Hold or release the running workers: a paused task keeps its files
  // open and does no work. Tasks that run in the caller's thread are left alone.
  void Pause();
  void Resume();
  bool Working() const { return m_working; }              // from StartTask to ClearTasks
  bool AllTerminated() const { return m_allTerminated; }  // the run end was reported

  // --- Properties -----------------------------------------------------------

  // Bit 0 (preview window) and bit 1 (preview bitmap event) of every
  // task's preview flags; each new task copies them.
  bool Preview() const { return m_preview; }
  void SetPreview(bool value);
  bool PreviewBitmap() const { return m_previewBitmap; }
  void SetPreviewBitmap(bool value);
  // Milliseconds between progress events; 100 or less is stored as 100.
  int ProgressInterval() const { return m_progressInterval; }
  void SetProgressInterval(int milliseconds) { m_progressInterval = milliseconds <= 100 ? 100 : milliseconds; }
  // Of the worker threads.
  platform::ThreadPriority ThreadPriority() const { return m_threadPriority; }
  void SetThreadPriority(platform::ThreadPriority priority) { m_threadPriority = priority; }
  // OnProgress and OnPreviewBitmap raised by a worker run in the main
  // thread, the worker waiting until they have run.
  bool TriggerEventInMainThread() const { return m_triggerInMainThread; }
  void SetTriggerEventInMainThread(bool value) { m_triggerInMainThread = value; }
  // Makes the floating preview windows (preview bit 0) of tasks added
  // later; installed by the desktop application. Without one, bit 0 is
  // cleared at a task's first preview frame.
  void SetPreviewWindowFactory(engine::TPreviewWindowFactory factory) { m_previewWindowFactory = std::move(factory); }

  // --- Events ---------------------------------------------------------------
  //
  // OnCustomHook: every decoded frame of a task whose output asked for it,
  //   in that task's worker (never the main thread).
  // OnPreviewBitmap: at most ten frames a second per task, with preview
  //   bit 1 set; OnProgress: every ProgressInterval and at a task's end.
  //   Both in the main thread when TriggerEventInMainThread is set, else
  //   in the worker.
  // OnTerminate: a task's end, or the run's end (TaskIndex -1). In
  //   threaded runs from the run's delivery thread (never the main
  //   thread), in the order the ends happened, while the workers go on: a
  //   handler that updates windows must pass that work to the main thread.
  //   In runs in the caller's thread, in that thread.
  // Handlers of one kind never run at once for two tasks: deliveries in
  // the main thread take turns there, the others run under the event's
  // lock (the hook's lock is per task: the hooks of two tasks may run at
  // once). No lock is held while a worker waits for the main thread. An
  // exception from OnProgress or OnPreviewBitmap ends the task with that
  // error; one from OnCustomHook is logged and the frame left unchanged.
  void SetOnCustomHook(TCustomHookEvent handler);
  void SetOnPreviewBitmap(TPreviewBitmapEvent handler);
  void SetOnProgress(TProgressEvent handler);
  void SetOnTerminate(TTerminateEvent handler);

 private:
  struct TTask {
    engine::TFFmpeg engine;
    // One per opened input, describing the engine's own demuxer context;
    // main thread, closed by StartTask.
    std::vector<std::unique_ptr<probe::TAVProbe>> probes;
    // Taken by StartNext before the start: from then on only the task's
    // own run ends it. Guarded by m_runLock.
    bool started = false;
    // Held while the task's OnCustomHook runs (in its worker).
    std::mutex hookLock;
  };

  void RequireIdle(const char* operation) const;
  int IndexOf(const engine::TFFmpeg* engine) const;
  void ConnectRunHandlers(engine::TFFmpeg& engine);
  void ConnectHook(engine::TFFmpeg& engine);
  int RemainingCount();

  // Runs and events (VAvudaZOZThreads.cpp).
  void StartNext();
  void TaskEnded(engine::TFFmpeg* engine);
  void DeliverTerminate(const TTerminateEvent& handler, const TTerminateInfo& info, bool threaded);
  void ReportRunEnd(const TTerminateEvent& handler, bool threaded);
  void CallTerminateHandler(const TTerminateEvent& handler, const TTerminateInfo& info);
  void WaitUntilEnded(engine::TFFmpeg& task);
  void DeliverToMainThreadWhenAsked(std::mutex& eventLock, const std::function<void()>& call);
  void TaskHook(engine::TFFmpeg* engine, engine::TBitmap& bitmap, int frameNumber, std::int64_t pts, bool& update,
                bool& stopHook);
  void TaskPreview(engine::TFFmpeg* engine, const engine::TBitmap& bitmap, int frameNumber, std::int64_t pts);
  void TaskProgress(engine::TFFmpeg* engine, const engine::TProgressReport& report);

  std::vector<std::unique_ptr<TTask>> m_tasks;  // main thread; fixed while working
  std::string m_lastErrMsg;                     // main thread
  std::unique_ptr<probe::TAVProbe> m_probe;

  // Properties: set by the main thread; read by workers when a task starts.
  bool m_preview = false;
  bool m_previewBitmap = false;
  std::atomic<int> m_progressInterval{500};
  std::atomic<platform::ThreadPriority> m_threadPriority{platform::ThreadPriority::Normal};
  std::atomic<bool> m_triggerInMainThread{true};
  engine::TPreviewWindowFactory m_previewWindowFactory;  // main thread

  // Event handlers: set by the main thread at any time.
  TEventSlot<TCustomHookEvent> m_onCustomHook;
  TEventSlot<TPreviewBitmapEvent> m_onPreviewBitmap;
  TEventSlot<TProgressEvent> m_onProgress;
  TEventSlot<TTerminateEvent> m_onTerminate;

  // Held while a handler runs outside the main thread (direct delivery),
  // so that handlers of one kind take turns; never while waiting for the
  // main thread.
  std::mutex m_previewLock;
  std::mutex m_progressLock;

  // Run state. Idle: 0, -1, 0. Never held while a handler runs or a task
  // starts.
  std::mutex m_runLock;
  int m_finishedCount = 0;   // tasks reported ended; guarded by m_runLock
  int m_nextTaskIndex = -1;  // next task to start; guarded by m_runLock
  int m_remainingCount = 0;  // tasks not started yet; guarded by m_runLock
  // Written by the main thread (StartTask, ClearTasks) and, for
  // m_allTerminated, by whichever thread reports the run end.
  std::atomic<bool> m_working{false};
  std::atomic<bool> m_allTerminated{false};
  std::atomic<bool> m_threaded{false};

  // A threaded run's OnTerminate deliveries, queued under m_runLock in the
  // order the ends happen. Made by StartTask and released by ClearTasks
  // (main thread).
  std::unique_ptr<TTerminateDelivery> m_terminateDelivery;
};

// The component as the application uses it.
class TVAvudaZOZ : public TCustomVAvudaZOZ {};

}  // namespace reelsmith::component
