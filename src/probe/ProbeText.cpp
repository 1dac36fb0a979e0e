/*
 * Turns numbers into the pieces of the information text: file sizes, frame rates, microsecond
 * times, local time stamps, metadata key names and codec tags. Each goes through a local Printf
 * with a 128-byte buffer, so longer results are cut at 127 characters. The functions share no
 * state beyond the constant ID3 key table and the C library's time zone, which
 * FormatLocalTimeStamp refreshes before use.
 */
#include "ProbeText.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace reelsmith::probe {
namespace {

std::string Printf(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

struct KeyName {
  std::string_view key;
  const char* shown;
};
constexpr KeyName kId3Keys[] = {
    {"TALB", "album"},     {"TAL", "album"},      {"TCOM", "composer"},  {"TCON", "genre"},
    {"TCO", "genre"},      {"TCOP", "copyright"}, {"TDRL", "date"},      {"TENC", "encoder"},
    {"TEN", "encoder"},    {"TIT2", "title"},     {"TT2", "title"},      {"TLAN", "language"},
    {"TPE1", "artist"},    {"TP1", "artist"},     {"TPOS", "disc"},      {"TPUB", "publisher"},
    {"TRCK", "track"},     {"TRK", "track"},      {"TSOA", "albumsort"}, {"TSOP", "authorsort"},
    {"TSOT", "titlesort"}, {"TYER", "year"},
};

}  // namespace

std::string FormatFileSize(std::int64_t bytes) {
  const double size = static_cast<double>(bytes);
  // The comparisons are strict: 1024 prints "1024 Byte", 1536 prints "1.50 KB".
  if (bytes > 1073741824) return Printf("%.2f GB", size / 1073741824.0);
  if (bytes > 1048576) return Printf("%.2f MB", size / 1048576.0);
  if (bytes > 1024) return Printf("%.2f KB", size / 1024.0);
  return Printf("%" PRId64 " Byte", bytes);
}

std::string FormatRatePiece(double value, const char* label) {
  // The value rounded to hundredths picks the form: 23.976 gives 2398 and "23.98"; 25 gives 2500
  // and "25"; 90000 gives 9000000, a multiple of 100000, and "90k".
  const auto hundredths = static_cast<std::int64_t>(std::llround(value * 100));
  if (hundredths % 100 != 0) return Printf(", %3.2f %s", value, label);
  if (hundredths % 100000 != 0) return Printf(", %1.0f %s", value, label);
  return Printf(", %1.0fk %s", value / 1000, label);
}

std::string FormatSecondsAndMicros(std::int64_t microseconds) {
  // The sign is split off so the remainder printed after the point is never negative: -1500000
  // gives "-1.500000".
  const char* sign = microseconds < 0 ? "-" : "";
  const std::int64_t magnitude = microseconds < 0 ? -microseconds : microseconds;
  return Printf("%s%" PRId64 ".%.6" PRId64, sign, magnitude / 1000000, magnitude % 1000000);
}

std::string FormatLocalTimeStamp(std::int64_t seconds) {
  // tzset loads the zone from the environment before timezone is read; subtracting it shifts UTC
  // to local standard time, and gmtime_r then breaks that down without applying a zone again.
  tzset();
  // `timezone` is the standard offset in seconds west of UTC.
  const std::time_t local = static_cast<std::time_t>(seconds - timezone);
  std::tm parts {};
  // Empty when the time cannot be broken down.
  if (!gmtime_r(&local, &parts)) return {};
  return Printf("%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// Exact, case-sensitive match against the table; the first matching row wins.
std::string MetadataDisplayKey(const std::string& key) {
  for (const KeyName& entry : kId3Keys)
    if (entry.key == key) return entry.shown;
  return key;
}

std::string CodecTagText(unsigned tag) {
  // Bytes are taken low byte first, so the first printed character is tag & 0xFF; printable means
  // 32 to 126 inclusive.
  const unsigned char bytes[4] = {static_cast<unsigned char>(tag & 0xFF), static_cast<unsigned char>(tag >> 8 & 0xFF),
                                  static_cast<unsigned char>(tag >> 16 & 0xFF),
                                  static_cast<unsigned char>(tag >> 24 & 0xFF)};
  bool printable = true;
  for (unsigned char byte : bytes) printable = printable && byte >= 32 && byte <= 126;
  if (printable) return Printf("%c%c%c%c / 0x%04X", bytes[0], bytes[1], bytes[2], bytes[3], tag);
  return Printf("0x%04x", tag);
}

}  // namespace reelsmith::probe
