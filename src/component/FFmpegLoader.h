// The single process-wide loader of the media libraries and SDL. Nothing of
// them is linked at build time: the loader opens each library file at run
// time, first from the caller's folder (the program's "LibAV" folder) and
// then by bare name through the system's search, resolves every entry point
// of FFmpegFunctions.h into the process-wide tables, and clears them again.
//
// Using a build of the libraries of your own: put into LibAV the files
//   libavutil.so.57 libswresample.so.4 libswscale.so.6 libavcodec.so.59
//   libavformat.so.59 libavfilter.so.8 (libavdevice.so.59, libSDL2-2.0.so.0)
// (the major versions this program was built against), plus every library
// they need that the system does not have under the same name (for example
// libpostproc for libavfilter). The loader opens the set in dependency order
// with RTLD_GLOBAL, so each library's own dependencies on the others are
// satisfied by the copies already opened from the folder.
//
// The floating-point rule of the desktop platform (mask every floating-point
// exception for the process's life) needs nothing here: on x86-64 Linux the
// SSE exceptions are masked by default and the libraries rely on that.
//
// Thread: LoadLibs and UnloadLibs from the main thread only, before and
// after every other user of the libraries; the queries from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "component/FFmpegFunctions.h"

namespace reelsmith::component {

// Numbers in dependency order: a library only needs ones with lower numbers.
enum LibraryNumber : unsigned {
  kLibAvUtil = 0,
  kLibSwResample = 1,
  kLibSwScale = 2,
  kLibAvCodec = 3,
  kLibAvFormat = 4,
  kLibAvFilter = 5,
  kLibAvDevice = 6,
  kLibSdl = 7,
  kLibraryCount = 8,
};

// A set of libraries: bit n stands for library number n.
using LibrarySet = std::uint32_t;
constexpr LibrarySet LibraryBit(LibraryNumber number) { return LibrarySet{1} << number; }

// What the converter and the player load. The device library is in the
// table but neither loads it.
inline constexpr LibrarySet kConverterLibraries = LibraryBit(kLibAvUtil) | LibraryBit(kLibSwResample) |
                                                  LibraryBit(kLibSwScale) | LibraryBit(kLibAvCodec) |
                                                  LibraryBit(kLibAvFormat) | LibraryBit(kLibAvFilter);
inline constexpr LibrarySet kPlayerLibraries = kConverterLibraries | LibraryBit(kLibSdl);

class TFFmpegLoader {
 public:
  TFFmpegLoader(const TFFmpegLoader&) = delete;
  TFFmpegLoader& operator=(const TFFmpegLoader&) = delete;

  // The library folder; empty means the system's search only.
  void SetLibPath(const std::string& folder);
  const std::string& LibPath() const { return m_libPath; }

  // Loads every library of the set in ascending number order. On the first
  // failure every library of the set is released, LastError says why, and
  // the result is false. The set must not be empty.
  bool LoadLibs(LibrarySet libraries);
  // True when every library of the set is open and resolved.
  bool LibsLoaded(LibrarySet libraries) const;
  // Releases each library of the set, highest number first.
  void UnloadLibs(LibrarySet libraries);

  // "Load library %s error: %s", "Load function %s@%s error: %s" or
  // "Load variable %s@%s error: %s" from the last failure.
  std::string LastError() const;

  // The file name of a library by this platform's rule, e.g. "libavcodec.so.59".
  static std::string LibraryFileName(LibraryNumber number);

 private:
  friend TFFmpegLoader& FFmpegLoader();
  TFFmpegLoader() = default;

  struct LibraryStatus {
    void* handle = nullptr;  // from dlopen; nullptr when not open
    bool resolved = false;
  };

  bool LoadLibrary(LibraryNumber number);
  void ReleaseLibrary(LibraryNumber number);
  void* OpenModule(const std::string& fileName);

  mutable std::mutex m_lock;  // guards m_lastError, which other threads may read
  std::string m_lastError;
  // main thread only:
  std::string m_libPath;
  LibraryStatus m_status[kLibraryCount];
};

// The one loader of the process.
TFFmpegLoader& FFmpegLoader();

// Resolves every entry of the list from an open library into `table` (the
// slot of each entry lies at table + offset). On a missing name the error
// text names the symbol and `fileName` and the result is false; the slots
// resolved so far are left for the caller to clear.
bool ResolveSymbols(void* handle, const std::string& fileName, const ff::SymbolEntry* entries, std::size_t count,
                    void* table, std::string& error);

// The process-wide codec lock. Codec opening and closing, stream
// information probing and the other codec set-up calls happen only while it
// is held, because the libraries do not allow them concurrently.
std::mutex& CodecLock();

}  // namespace reelsmith::component
