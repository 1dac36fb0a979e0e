/*
 * Points the shared loader at the program's library folder and loads the given set, returning its
 * error text.
 */
#include "MediaLibraries.h"

#include "platform/Paths.h"

namespace reelsmith::cli {

std::string LoadMediaLibraries(component::LibrarySet libraries) {
  component::TFFmpegLoader& loader = component::FFmpegLoader();
  loader.SetLibPath(platform::MediaLibraryFolder());
  return loader.LoadLibs(libraries) ? std::string() : loader.LastError();
}

}  // namespace reelsmith::cli
