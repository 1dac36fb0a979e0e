/*
 * Gets the user name from the password entry of the effective user id, falling back to the USER
 * variable, and formats the compiled-in version numbers.
 */
#include "Identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "Version.h"

namespace reelsmith::platform {

std::string GetLoginName() {
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) return entry->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return {};
}

std::string FormatVersionText(unsigned major, unsigned minor, unsigned release, unsigned build) {
  return " " + std::to_string(major) + "." + std::to_string(minor) + std::to_string(release) +
         std::to_string(build) + " ";
}

std::string GetFileVersionText() {
  return FormatVersionText(kVersionMajor, kVersionMinor, kVersionRelease, kVersionBuild);
}

std::string RightStr(const std::string& text, std::uint16_t count) {
  // A count of zero gives an empty string; a count at or above the size returns the text
  // unchanged.
  if (text.size() <= count) return text;
  return text.substr(text.size() - count);
}

}  // namespace reelsmith::platform
