/*
 * Collects messages from the media libraries and from the layer itself and hands each whole line
 * to one handler. The libraries call LibraryCallback. It filters by the libraries' current level,
 * adds the context's class name and address, formats the text and passes it to AddLibraryText,
 * which joins fragments into lines per kernel thread id under m_pendingLock. Finished lines and
 * the layer's own Log calls go through Deliver, which either calls the handler at once or posts
 * the call to the main thread. The conversion functions map TLogLevel to the libraries' steps of 8
 * and back.
 */
#include "FFmpegLogger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "component/FFmpegFunctions.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Text.h"

namespace reelsmith::component {
namespace {

// vsnprintf cuts longer messages to 2047 characters plus the terminator.
constexpr std::size_t kMessageLimit = 2047;

struct NamedLevel {
  const char* name;
  int libraryLevel;
};
// The library levels behind the names that SetLogLevelByName accepts.
constexpr NamedLevel kNamedLevels[] = {{"quiet", -8}, {"panic", 0},    {"fatal", 8},    {"error", 16},
                                       {"warning", 24}, {"info", 32}, {"verbose", 40}, {"debug", 48}};

}  // namespace

// E.g. llWarning (4) gives 24 and llQuiet (0) gives -8.
int LibraryLevelFromLogLevel(TLogLevel level) { return (static_cast<int>(level) - 1) * 8; }

TLogLevel LogLevelFromLibraryLevel(int libraryLevel) {
  if (libraryLevel < -8) return llQuiet;
  // Traced: -8 gives shifted -1, then n 0, quiet; -5 gives 2, then panic; 31 gives 31/8 = 3, then
  // n 4, warning; 56 gives 8, which is clamped to llDebug (7).
  const int shifted = libraryLevel < 0 ? libraryLevel + 7 : libraryLevel;
  // shifted >= -1 here; floor division for the one negative case.
  const int n = (shifted < 0 ? -1 : shifted / 8) + 1;
  return static_cast<TLogLevel>(std::min(n, static_cast<int>(llDebug)));
}

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

TFFLogger& FFLogger() {
  static TFFLogger logger;
  return logger;
}

TFFLogger::TFFLogger() {
  // Takes the libraries' level only when avutil is already resolved; otherwise the default llInfo
  // stays.
  if (ff::avutil.av_log_get_level) m_logLevel.store(LogLevelFromLibraryLevel(ff::avutil.av_log_get_level()));
}

TFFLogger::~TFFLogger() = default;

void TFFLogger::SetLogLevel(TLogLevel level) {
  m_logLevel.store(level);
  if (ff::avutil.av_log_set_level) ff::avutil.av_log_set_level(LibraryLevelFromLogLevel(level));
}

void TFFLogger::SetLogLevelByName(const std::string& name) {
  const std::string lower = platform::AsciiLower(name);
  for (const NamedLevel& named : kNamedLevels) {
    if (lower == named.name) {
      SetLogLevel(LogLevelFromLibraryLevel(named.libraryLevel));
      return;
    }
  }
  std::size_t used = 0;
  int level = 0;
  try {
    // The whole text must be a base-10 integer. "24x" fails the length check, and a value out of
    // int range makes stoi throw, which also ends in invalid_argument.
    level = std::stoi(name, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != name.size()) throw std::invalid_argument("'" + name + "' is not a valid integer value");
  SetLogLevel(LogLevelFromLibraryLevel(level));
}

void TFFLogger::SetOnLog(TLogEvent handler) {
  // The flag lets Log, LogFmt and LibraryCallback return before formatting anything when no
  // handler is set.
  m_hasHandler.store(static_cast<bool>(handler));
  m_onLog.Set(std::move(handler));
}

void TFFLogger::InstallLibraryLogHook() {
  ff::avutil.av_log_set_callback(&TFFLogger::LibraryCallback);
  ff::avutil.av_log_set_level(LibraryLevelFromLogLevel(m_logLevel.load()));
}

void TFFLogger::RemoveLibraryLogHook() {
  if (ff::avutil.av_log_set_callback && ff::avutil.av_log_default_callback)
    ff::avutil.av_log_set_callback(ff::avutil.av_log_default_callback);
}

void TFFLogger::LibraryCallback(void* context, int level, const char* format, va_list arguments) {
  TFFLogger& logger = FFLogger();
  if (!logger.m_hasHandler.load()) return;
  // Higher library levels are more detailed, so a message above the libraries' current level is
  // dropped.
  if (ff::avutil.av_log_get_level && level > ff::avutil.av_log_get_level()) return;

  std::string prefix;
  if (context) {
    // Every library context starts with a pointer to its class description.
    const AVClass* type = *static_cast<const AVClass* const*>(context);
    if (type && type->item_name) {
      char text[256];
      std::snprintf(text, sizeof text, "[%s @ %p]", type->item_name(context), context);
      prefix = text;
    }
  }
  char message[kMessageLimit + 1];
  std::vsnprintf(message, sizeof message, format, arguments);
  logger.AddLibraryText(level, prefix, message);
}

void TFFLogger::AddLibraryText(int level, const std::string& prefix, const std::string& text) {
  const std::uint32_t thread = CurrentThreadId();
  std::vector<std::string> lines;
  {
    std::lock_guard lock(m_pendingLock);
    // Fragments of one thread add up until a newline arrives; the prefix is added only to the
    // first fragment of a line, and text after the last newline waits for the next call.
    std::string& pending = m_pending[thread];
    if (pending.empty())
      pending = prefix + text;
    else
      pending += text;
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      lines.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  const TLogLevel mapped = LogLevelFromLibraryLevel(level);
  // Lines are delivered after the lock is released, so the handler never runs while m_pendingLock
  // is held.
  for (const std::string& line : lines) Deliver(this, thread, mapped, line);
}

void TFFLogger::Log(const void* sender, TLogLevel level, const std::string& message) {
  if (!m_hasHandler.load()) return;
  const TLogLevel current = m_logLevel.load();
  // E.g. at llInfo (5), llVerbose (6) passes through the special case while llDebug (7) is
  // dropped.
  if (!(current >= level || (level == llVerbose && current != llQuiet))) return;
  Deliver(sender, CurrentThreadId(), level, message);
}

void TFFLogger::LogFmt(const void* sender, TLogLevel level, const char* format, ...) {
  if (!m_hasHandler.load()) return;
  char message[kMessageLimit + 1];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  Log(sender, level, message);
}

// A line for the main thread is posted, never waited for: library threads
// log while they hold locks (the codec lock above all) that the main thread
// itself may be waiting for. The posted call looks the handler up when it
// runs, so a handler cleared meanwhile is not called any more.
void TFFLogger::Deliver(const void* sender, std::uint32_t threadId, TLogLevel level, const std::string& message) {
  if (!m_triggerInMainThread.load()) {
    if (const TLogEvent handler = m_onLog.Get()) handler(sender, threadId, level, message);
    return;
  }
  // The message is captured by value, so the posted call does not depend on the caller's string.
  platform::PostToMainThread([this, sender, threadId, level, message] {
    if (const TLogEvent handler = m_onLog.Get()) handler(sender, threadId, level, message);
  });
}

}  // namespace reelsmith::component
