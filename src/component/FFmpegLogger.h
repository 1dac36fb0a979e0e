// The single log sink of the media layer. The libraries' own messages
// arrive through their log callback from any thread, are assembled into
// whole lines per thread and handed, like the layer's own messages (Log,
// LogFmt), to one OnLog handler.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "component/EventSlot.h"
#include "component/FFBaseComponent.h"

namespace reelsmith::component {

enum TLogLevel { llQuiet, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };

// The libraries' numeric level for a level: (n - 1) * 8.
int LibraryLevelFromLogLevel(TLogLevel level);
// Back from a library level: below -8 quiet; else floor((L < 0 ? L + 7 : L) / 8) + 1, at most debug.
TLogLevel LogLevelFromLibraryLevel(int libraryLevel);

// Sender is the object that logged (the logger itself for library lines);
// each delivery gets its own copy of the texts.
using TLogEvent =
    std::function<void(const void* sender, std::uint32_t threadId, TLogLevel level, const std::string& message)>;

class TFFLogger : public TFFBaseComponent {
 public:
  ~TFFLogger() override;
  TFFLogger(const TFFLogger&) = delete;
  TFFLogger& operator=(const TFFLogger&) = delete;

  TLogLevel LogLevel() const { return m_logLevel.load(); }
  // Also sets the libraries' level when they are loaded.
  void SetLogLevel(TLogLevel level);
  // Names "quiet" ... "debug" in any case, or a decimal library level. Any
  // other text throws std::invalid_argument ("'x' is not a valid integer value").
  void SetLogLevelByName(const std::string& name);

  // When set, a line logged outside the main thread is queued for the main
  // thread and the logging thread goes on at once; the lines of one thread
  // reach the handler in the order they were logged, and none is dropped
  // while a handler is set. When clear, OnLog runs in the logging thread.
  bool TriggerEventInMainThread() const { return m_triggerInMainThread.load(); }
  void SetTriggerEventInMainThread(bool value) { m_triggerInMainThread.store(value); }

  void SetOnLog(TLogEvent handler);

  // The layer's own messages: delivered when LogLevel >= level, or when the
  // level is llVerbose and LogLevel is not llQuiet (progress lines show at
  // the default level).
  void Log(const void* sender, TLogLevel level, const std::string& message);
  void LogFmt(const void* sender, TLogLevel level, const char* format, ...) __attribute__((format(printf, 4, 5)));

  // Called by the loader when avutil has loaded / is about to unload.
  void InstallLibraryLogHook();
  void RemoveLibraryLogHook();

  // The libraries' callback; public so that tests can feed it directly.
  static void LibraryCallback(void* context, int level, const char* format, va_list arguments);

 private:
  friend TFFLogger& FFLogger();
  TFFLogger();

  void AddLibraryText(int level, const std::string& prefix, const std::string& text);
  void Deliver(const void* sender, std::uint32_t threadId, TLogLevel level, const std::string& message);

  std::atomic<TLogLevel> m_logLevel{llInfo};
  std::atomic<bool> m_triggerInMainThread{true};
  std::atomic<bool> m_hasHandler{false};

  TEventSlot<TLogEvent> m_onLog;

  std::mutex m_pendingLock;  // guards m_pending; never held while the handler runs
  // Text of an unfinished line per thread, kept until the line completes.
  std::unordered_map<std::uint32_t, std::string> m_pending;
};

// The one logger of the process, created on first use. A second instance
// cannot be made: the constructor is private to this function.
TFFLogger& FFLogger();

// The calling thread's id as the logger reports it (the kernel thread id).
std::uint32_t CurrentThreadId();

}  // namespace reelsmith::component
