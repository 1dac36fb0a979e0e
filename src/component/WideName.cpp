#include "WideName.h"

#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace reelsmith::component {
namespace {

// Protocols a name may start with and be passed unchanged: the desktop
// platform's list plus the network protocols the current libraries read.
// "file" is left out on purpose: "file:x" typed as a name is a local file
// called "file:x", and ToLibraryUrl hands it over as "file:file:x".
constexpr char kProtocols[] = ":unicode:stream:gopher:http:pipe:rtp:tcp:udp:https:rtmp:rtsp:ftp:";
constexpr char kLocalFilePrefix[] = "file:";
constexpr char kUnicodePrefix[] = "unicode:utf8:";

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string ToLibraryUrl(const std::string& fileName) {
  const std::size_t colon = fileName.find(':');
  if (colon == std::string::npos) return fileName;
  const std::string protocol = ":" + fileName.substr(0, colon) + ":";
  if (std::string(kProtocols).find(protocol) != std::string::npos) return fileName;
  return kLocalFilePrefix + fileName;
}

std::string FromLibraryUrl(const std::string& url) {
  if (url.size() >= 14 && StartsWith(url, kUnicodePrefix)) return url.substr(sizeof kUnicodePrefix - 1);
  if (StartsWith(url, kLocalFilePrefix)) return url.substr(sizeof kLocalFilePrefix - 1);
  return url;
}

std::string IrregularInputError(const std::string& fileName, const AVInputFormat* format) {
  if (format && (format->flags & AVFMT_NOFILE)) return "";
  if (fileName.find(':') != std::string::npos && ToLibraryUrl(fileName) == fileName) return "";
  struct stat info {};
  if (stat(fileName.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return "";
  return fileName + ": Not a regular file";
}

}  // namespace reelsmith::component
