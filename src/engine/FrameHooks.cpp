/*
 * Loads frame-hook plug-in libraries and builds a per-task chain of configured hooks. Modules sit
 * in a mutex-guarded table keyed by path, so the first load of a path is reused by every later
 * task. Add splits an option value, resolves the entry points, runs Configure and appends the
 * entry; Process runs each hook in the order added; Clear releases each context and empties the
 * chain.
 */
#include "engine/FrameHooks.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "component/FFmpegFunctions.h"

namespace reelsmith::engine {

namespace {

// Loaded plug-in modules by path, for the life of the process.
std::mutex g_modulesLock;
std::map<std::string, void*> g_modules;  // guarded by g_modulesLock

std::vector<std::string> SplitHookValue(const std::string& value) {
  constexpr std::size_t kMaxTokens = 64;
  // A single '|' anywhere switches modes, so blanks then stay inside tokens: "a.so|x y" yields
  // "a.so" and "x y".
  const bool byBar = value.find('|') != std::string::npos;
  std::vector<std::string> tokens;
  std::string current;
  auto flush = [&] {
    // Empty tokens ("a||b") and tokens past the 64th are dropped without notice.
    if (!current.empty() && tokens.size() < kMaxTokens) tokens.push_back(current);
    current.clear();
  };
  for (char c : value) {
    if (byBar ? c == '|' : (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
      flush();
    else
      current += c;
  }
  flush();
  return tokens;
}

void LibraryLogError(const std::string& text) { ff::avutil.av_log(nullptr, AV_LOG_ERROR, "%s", text.c_str()); }

// The module of a plug-in path, loaded on first use. The dynamic loader
// finds a plug-in's own dependencies through its run path, so the folder of
// the plug-in needs no change of the search path or the current folder.
void* LoadModule(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_modulesLock);
  auto found = g_modules.find(path);
  if (found != g_modules.end()) return found->second;
  // RTLD_NOW resolves all symbols at load, so a missing dependency fails here rather than during a
  // conversion.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* reason = dlerror();
    LibraryLogError(std::string(reason ? reason : "cannot load " + path) + "\n");
    return nullptr;
  }
  g_modules.emplace(path, module);
  return module;
}

}  // namespace

bool TFrameHookChain::Add(const std::string& value) {
  std::vector<std::string> tokens = SplitHookValue(value);
  if (tokens.empty()) return false;
  const std::string& path = tokens[0];
  void* module = LoadModule(path);
  if (!module) return false;

  Entry entry;
  auto configure = reinterpret_cast<FrameHookConfigure>(dlsym(module, "Configure"));
  entry.process = reinterpret_cast<FrameHookProcess>(dlsym(module, "Process"));
  entry.release = reinterpret_cast<FrameHookRelease>(dlsym(module, "Release"));
  if (!entry.process) {
    LibraryLogError("Failed to find Process entrypoint in " + path + "\n");
    return false;
  }
  // Configure is required only when the value carries arguments after the path.
  if (!configure && tokens.size() > 1) {
    LibraryLogError("Failed to find Configure entrypoint in " + path + "\n");
    return false;
  }
  if (configure) {
    std::vector<char*> arguments;
    // The tokens live until Add returns, so these pointers stay valid through Configure; argc
    // includes the path as argv[0].
    for (std::string& token : tokens) arguments.push_back(token.data());
    arguments.push_back(nullptr);
    if (configure(&entry.context, static_cast<int>(tokens.size()), arguments.data()) != 0) {
      LibraryLogError("Failed to Configure " + path + "\n");
      return false;
    }
  }
  m_entries.push_back(entry);
  return true;
}

void TFrameHookChain::Process(TFrameHookPicture& picture, int pixelFormat, int width, int height,
                              std::int64_t pts) const {
  // Each hook sees the pixels as the hooks before it left them.
  for (const Entry& entry : m_entries) entry.process(entry.context, &picture, pixelFormat, width, height, pts);
}

void TFrameHookChain::Clear() {
  for (const Entry& entry : m_entries)
    if (entry.release) entry.release(entry.context);
  m_entries.clear();
}

}  // namespace reelsmith::engine
