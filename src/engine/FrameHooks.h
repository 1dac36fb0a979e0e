// Frame-hook plug-ins: shared libraries with the entry points "Configure",
// "Process" and "Release" that see every decoded picture of a task. A task
// keeps its own chain of configured hooks; the loaded modules are kept in
// one process-wide table and never unloaded, so each is loaded only once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define FRAME_HOOK_HOST
#include "engine/FrameHookPlugin.h"

namespace reelsmith::engine {

// The plug-in interface of FrameHookPlugin.h, the header plug-ins are built with.
using TFrameHookPicture = ::FrameHookPicture;
using FrameHookConfigure = ::FrameHookConfigureFn;
using FrameHookProcess = ::FrameHookProcessFn;
using FrameHookRelease = ::FrameHookReleaseFn;

// Owned by one task; used by the thread that builds the task, then by its
// worker.
class TFrameHookChain {
 public:
  TFrameHookChain() = default;
  ~TFrameHookChain() { Clear(); }
  TFrameHookChain(const TFrameHookChain&) = delete;
  TFrameHookChain& operator=(const TFrameHookChain&) = delete;

  // Loads and configures the hook an option value describes: tokens split
  // by "|" when the value holds one, else by blanks (at most 64); the first
  // token is the library path. False when it could not be added; the reason
  // went to the libraries' log.
  bool Add(const std::string& value);
  // Every hook in order.
  void Process(TFrameHookPicture& picture, int pixelFormat, int width, int height, std::int64_t pts) const;
  // Releases every hook's context and empties the chain.
  void Clear();
  bool Empty() const { return m_entries.empty(); }

 private:
  struct Entry {
    FrameHookProcess process = nullptr;
    FrameHookRelease release = nullptr;
    void* context = nullptr;
  };
  std::vector<Entry> m_entries;
};

}  // namespace reelsmith::engine
