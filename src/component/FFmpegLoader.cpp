/*
 * Loads the media libraries and SDL at run time and fills the process-wide function tables from
 * them. Each row of kLibraries gives a library's file name parts, its list of entry names with
 * slot offsets, and the table those slots live in. LoadLibrary opens the file through OpenModule,
 * copies every resolved address into its slot with ResolveSymbols, and checks the major version
 * that avcodec and avformat report. On a failure it records the reason and releases the library,
 * which zeroes its table. LoadLibs walks a set in ascending number order and UnloadLibs in
 * descending order, so a library is opened after, and released before, the ones it depends on.
 */
#include "FFmpegLoader.h"

#include <dlfcn.h>

#include <array>
#include <stdexcept>
#include <cstring>

#include "component/FFmpegLogger.h"
#include "platform/FileSystem.h"

namespace reelsmith::ff {

// The tables every caller goes through; ReleaseLibrary zeroes all of a table's bytes, so the slots
// of a released library are null again.
AvUtilTable avutil;
SwResampleTable swresample;
SwScaleTable swscale;
AvCodecTable avcodec;
AvFormatTable avformat;
AvFilterTable avfilter;
AvDeviceTable avdevice;
SdlTable sdl;

}  // namespace reelsmith::ff

namespace reelsmith::component {
namespace {

// An entry pairs the stringized symbol name with the byte offset of its slot inside the table
// type, so one routine (ResolveSymbols) can fill any table; each FUNCTIONS list macro expands this
// once per function.
#define REELSMITH_ENTRY(table, name) ff::SymbolEntry{#name, offsetof(table, name), ff::SymbolKind::Function},
#define REELSMITH_AVUTIL_ENTRY(name) REELSMITH_ENTRY(ff::AvUtilTable, name)
#define REELSMITH_SWRESAMPLE_ENTRY(name) REELSMITH_ENTRY(ff::SwResampleTable, name)
#define REELSMITH_SWSCALE_ENTRY(name) REELSMITH_ENTRY(ff::SwScaleTable, name)
#define REELSMITH_AVCODEC_ENTRY(name) REELSMITH_ENTRY(ff::AvCodecTable, name)
#define REELSMITH_AVFORMAT_ENTRY(name) REELSMITH_ENTRY(ff::AvFormatTable, name)
#define REELSMITH_AVFILTER_ENTRY(name) REELSMITH_ENTRY(ff::AvFilterTable, name)
#define REELSMITH_AVDEVICE_ENTRY(name) REELSMITH_ENTRY(ff::AvDeviceTable, name)
#define REELSMITH_SDL_ENTRY(name) REELSMITH_ENTRY(ff::SdlTable, name)

// The entry count of each library is this array's length, which Item takes from its template
// parameter N.
constexpr ff::SymbolEntry kAvUtilEntries[] = {REELSMITH_AVUTIL_FUNCTIONS(REELSMITH_AVUTIL_ENTRY)};
constexpr ff::SymbolEntry kSwResampleEntries[] = {REELSMITH_SWRESAMPLE_FUNCTIONS(REELSMITH_SWRESAMPLE_ENTRY)};
constexpr ff::SymbolEntry kSwScaleEntries[] = {REELSMITH_SWSCALE_FUNCTIONS(REELSMITH_SWSCALE_ENTRY)};
constexpr ff::SymbolEntry kAvCodecEntries[] = {REELSMITH_AVCODEC_FUNCTIONS(REELSMITH_AVCODEC_ENTRY)};
constexpr ff::SymbolEntry kAvFormatEntries[] = {REELSMITH_AVFORMAT_FUNCTIONS(REELSMITH_AVFORMAT_ENTRY)};
constexpr ff::SymbolEntry kAvFilterEntries[] = {REELSMITH_AVFILTER_FUNCTIONS(REELSMITH_AVFILTER_ENTRY)};
constexpr ff::SymbolEntry kAvDeviceEntries[] = {REELSMITH_AVDEVICE_FUNCTIONS(REELSMITH_AVDEVICE_ENTRY)};
constexpr ff::SymbolEntry kSdlEntries[] = {REELSMITH_SDL_FUNCTIONS(REELSMITH_SDL_ENTRY)};

#undef REELSMITH_ENTRY

// One row per library: the file name parts, its entry points and its table.
// A version of -1 means the file name carries none.
struct LibraryItem {
  const char* baseName;
  int version;
  const ff::SymbolEntry* entries;
  std::size_t entryCount;
  void* table;
  std::size_t tableSize;
};

// Item takes the entry count from the array's type and the table size from sizeof(Table), so a
// row's counts always match the array and table it names.
template <typename Table, std::size_t N>
constexpr LibraryItem Item(const char* baseName, int version, const ff::SymbolEntry (&entries)[N], Table& table) {
  return {baseName, version, entries, N, &table, sizeof(Table)};
}

// SDL 2's file is libSDL2-2.0.so.0: base "SDL2-2.0", major 0.
const std::array<LibraryItem, kLibraryCount> kLibraries = {
    Item("avutil", LIBAVUTIL_VERSION_MAJOR, kAvUtilEntries, ff::avutil),
    Item("swresample", LIBSWRESAMPLE_VERSION_MAJOR, kSwResampleEntries, ff::swresample),
    Item("swscale", LIBSWSCALE_VERSION_MAJOR, kSwScaleEntries, ff::swscale),
    Item("avcodec", LIBAVCODEC_VERSION_MAJOR, kAvCodecEntries, ff::avcodec),
    Item("avformat", LIBAVFORMAT_VERSION_MAJOR, kAvFormatEntries, ff::avformat),
    Item("avfilter", LIBAVFILTER_VERSION_MAJOR, kAvFilterEntries, ff::avfilter),
    Item("avdevice", LIBAVDEVICE_VERSION_MAJOR, kAvDeviceEntries, ff::avdevice),
    Item("SDL2-2.0", 0, kSdlEntries, ff::sdl),
};

// The library's own report of its major version, checked right after
// resolving so that a folder holding another generation fails clearly.
int LoadedMajorVersion(LibraryNumber number) {
  // The version value holds the major number from bit 16 upward, e.g. 0x3B1864 >> 16 = 0x3B = 59;
  // -1 tells LoadLibrary that no check applies.
  switch (number) {
    case kLibAvCodec: return static_cast<int>(ff::avcodec.avcodec_version() >> 16);
    case kLibAvFormat: return static_cast<int>(ff::avformat.avformat_version() >> 16);
    default: return -1;
  }
}

}  // namespace

bool ResolveSymbols(void* handle, const std::string& fileName, const ff::SymbolEntry* entries, std::size_t count,
                    void* table, std::string& error) {
  auto* base = static_cast<unsigned char*>(table);
  // dlerror() is cleared before each lookup so that the dlerror() after a failure reports this
  // lookup and not an older one.
  for (std::size_t i = 0; i < count; ++i) {
    dlerror();
    void* symbol = dlsym(handle, entries[i].name);
    if (!symbol) {
      const char* reason = dlerror();
      const char* format = entries[i].kind == ff::SymbolKind::Variable ? "Load variable %s@%s error: %s"
                                                                        : "Load function %s@%s error: %s";
      char text[1024];
      // Texts longer than the buffer are cut to 1023 characters by snprintf.
      std::snprintf(text, sizeof text, format, entries[i].name, fileName.c_str(),
                    reason ? reason : "undefined symbol");
      error = text;
      return false;
    }
    // The address is copied as raw bytes into the slot at its offset, because the slot's pointer
    // type is known only to the table.
    std::memcpy(base + entries[i].offset, &symbol, sizeof symbol);
  }
  return true;
}

// A function-local static, built on the first call; C++ runs that initialisation once even when
// threads race.
TFFmpegLoader& FFmpegLoader() {
  static TFFmpegLoader loader;
  return loader;
}

std::mutex& CodecLock() {
  static std::mutex lock;
  return lock;
}

// E.g. avcodec at major 59 gives "libavcodec.so.59", and the SDL row gives "libSDL2-2.0.so.0".
std::string TFFmpegLoader::LibraryFileName(LibraryNumber number) {
  const LibraryItem& item = kLibraries[number];
  std::string name = std::string("lib") + item.baseName + ".so";
  if (item.version != -1) name += "." + std::to_string(item.version);
  return name;
}

void TFFmpegLoader::SetLibPath(const std::string& folder) { m_libPath = folder; }

std::string TFFmpegLoader::LastError() const {
  std::lock_guard lock(m_lock);
  return m_lastError;
}

void* TFFmpegLoader::OpenModule(const std::string& fileName) {
  // RTLD_GLOBAL: a library opened later from the same folder finds its
  // dependencies among the ones already open (matched by their soname).
  int flags = RTLD_NOW | RTLD_GLOBAL;
#ifdef REELSMITH_SANITIZE
  // Keep unloaded libraries mapped so that the leak checker can name the
  // library behind an allocation made by a library's own start-up code.
  flags |= RTLD_NODELETE;
#endif
  // A slash is added only when the folder lacks one: "/opt/LibAV" and "libavutil.so.57" give
  // "/opt/LibAV/libavutil.so.57".
  std::string path = m_libPath.empty() ? fileName : m_libPath + (m_libPath.back() == '/' ? "" : "/") + fileName;
  // If the file exists in the folder, only that path is tried, and a failed dlopen there does not
  // fall back to the bare name. With no folder, or no such file in it, the bare name goes to the
  // system's search.
  if (!m_libPath.empty() && platform::FileExists(path)) {
    void* handle = dlopen(path.c_str(), flags);
    if (handle) return handle;
  } else if (void* handle = dlopen(fileName.c_str(), flags)) {
    return handle;
  }
  // The message names `path`, which is the folder path whenever a folder is set, even when the
  // bare name was the one tried.
  const char* reason = dlerror();
  std::lock_guard lock(m_lock);
  m_lastError = "Load library " + path + " error: " + (reason ? reason : "unknown error");
  return nullptr;
}

bool TFFmpegLoader::LoadLibrary(LibraryNumber number) {
  LibraryStatus& status = m_status[number];
  const LibraryItem& item = kLibraries[number];
  const std::string fileName = LibraryFileName(number);
  // A handle already open is reused and a resolved library is not resolved again, so a second
  // LoadLibs of the same set opens nothing new.
  if (!status.handle) {
    status.handle = OpenModule(fileName);
    if (!status.handle) return false;
  }
  if (!status.resolved) {
    std::string error;
    if (ResolveSymbols(status.handle, fileName, item.entries, item.entryCount, item.table, error)) {
      status.resolved = true;
      const int major = LoadedMajorVersion(number);
      // A version mismatch counts as a failure even though every symbol resolved, so the library
      // is released like one that missed a symbol.
      if (major != -1 && major != item.version) {
        error = "Load library " + fileName + " error: major version " + std::to_string(major) + ", expected " +
                std::to_string(item.version);
        status.resolved = false;
      }
    }
    if (!status.resolved) {
      {
        std::lock_guard lock(m_lock);
        m_lastError = error;
      }
      // Releasing zeroes any slots that were filled before the failure and closes the handle.
      ReleaseLibrary(number);
      return false;
    }
    // Runs once per successful resolution, not on repeated loads of an already resolved avdevice.
    if (number == kLibAvDevice) ff::avdevice.avdevice_register_all();
  }
  // Runs on every successful load of avutil, including repeated ones.
  if (number == kLibAvUtil) FFLogger().InstallLibraryLogHook();
  return true;
}

void TFFmpegLoader::ReleaseLibrary(LibraryNumber number) {
  LibraryStatus& status = m_status[number];
  const LibraryItem& item = kLibraries[number];
  // The hook is removed only while avutil is resolved, because RemoveLibraryLogHook calls through
  // avutil's table.
  if (status.resolved && number == kLibAvUtil) FFLogger().RemoveLibraryLogHook();
  // Clear the slots even when resolving stopped half-way.
  std::memset(item.table, 0, item.tableSize);
  status.resolved = false;
  if (status.handle) {
    dlclose(status.handle);
    status.handle = nullptr;
  }
}

bool TFFmpegLoader::LoadLibs(LibrarySet libraries) {
  // An empty set is a caller error and throws std::logic_error rather than returning false.
  if (libraries == 0) throw std::logic_error("LoadLibs needs a non-empty library set");
  for (unsigned number = 0; number < kLibraryCount; ++number) {
    if (!(libraries & LibraryBit(LibraryNumber(number)))) continue;
    if (!LoadLibrary(LibraryNumber(number))) {
      // The whole requested set is released, including libraries that were already loaded before
      // this call.
      UnloadLibs(libraries);
      return false;
    }
  }
  return true;
}

bool TFFmpegLoader::LibsLoaded(LibrarySet libraries) const {
  if (libraries == 0) throw std::logic_error("LibsLoaded needs a non-empty library set");
  for (unsigned number = 0; number < kLibraryCount; ++number) {
    if (!(libraries & LibraryBit(LibraryNumber(number)))) continue;
    // A library counts as loaded only when it is both open and resolved; an open handle alone is
    // not enough.
    if (!m_status[number].handle || !m_status[number].resolved) return false;
  }
  return true;
}

void TFFmpegLoader::UnloadLibs(LibrarySet libraries) {
  if (libraries == 0) throw std::logic_error("UnloadLibs needs a non-empty library set");
  // `number-- > 0` counts 7 down to 0 without wrapping the unsigned counter.
  for (unsigned number = kLibraryCount; number-- > 0;)
    if (libraries & LibraryBit(LibraryNumber(number))) ReleaseLibrary(LibraryNumber(number));
}

}  // namespace reelsmith::component
