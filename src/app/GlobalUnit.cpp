/*
 * Keeps the application-wide INI paths, product texts and addresses in one object. Each setter
 * ignores a value too short to use, so the value set earlier stays. CreateGlobalObject puts the
 * two INI paths in the common data folder and then sets the title, version text and both
 * addresses. The static helpers only forward to the platform layer and read no object state.
 */
#include "GlobalUnit.h"

#include "platform/FileSystem.h"
#include "platform/Identity.h"
#include "platform/Paths.h"

namespace reelsmith::app {
namespace {

// A path of 3 characters or fewer, such as "a.i", is refused and the earlier path is kept.
constexpr std::size_t kShortestPath = 4;
constexpr char kWebsiteUrl[] = "https://reelsmith.example.org/";
constexpr char kHelpUrl[] = "https://reelsmith.example.org/help/";

}  // namespace

void TGlobalObject::SetHelpUrl(const std::string& value) {
  // An empty value keeps the current address.
  if (!value.empty()) m_helpUrl = value;
}

void TGlobalObject::SetSettingsIniPath(const std::string& value) {
  if (value.size() >= kShortestPath) m_settingsIniPath = value;
}

void TGlobalObject::SetProfileIniPath(const std::string& value) {
  if (value.size() >= kShortestPath) m_profileIniPath = value;
}

void TGlobalObject::SetProductTitle(const std::string& value) {
  if (!value.empty()) m_productTitle = value;
}

void TGlobalObject::SetVersionText(const std::string& value) {
  if (!value.empty()) m_versionText = value;
}

void TGlobalObject::SetWebsiteUrl(const std::string& value) {
  if (!value.empty()) m_websiteUrl = value;
}

std::string TGlobalObject::GetSpecialFolder(int folderId) {
  // Only id 35 gives a folder; for example, id 0 gives "".
  return folderId == kCommonAppDataFolderId ? platform::CommonDataFolder() : std::string();
}

bool TGlobalObject::IsDirectoryWritable(const std::string& folder) { return platform::IsDirectoryWritable(folder); }

std::string TGlobalObject::GetLoginName() { return platform::GetLoginName(); }

std::string TGlobalObject::GetFileVersionText() { return platform::GetFileVersionText(); }

// count is 16-bit, so at most 65535 characters can be asked for.
std::string TGlobalObject::RightStr(const std::string& text, std::uint16_t count) {
  return platform::RightStr(text, count);
}

std::unique_ptr<TGlobalObject> CreateGlobalObject() {
  auto global = std::make_unique<TGlobalObject>();
  const std::string folder = TGlobalObject::GetSpecialFolder(kCommonAppDataFolderId);
  // An unknown data folder leaves the bare file names, which the INI layer
  // resolves against the current folder. The path setters would refuse a
  // name of 3 characters or fewer; these names are longer.
  global->SetSettingsIniPath(folder + kSettingsFileName);
  global->SetProfileIniPath(folder + kProfileFileName);
  // Each of these constants is non-empty, so every setter here takes its value.
  global->SetProductTitle(kProductTitle);
  global->SetVersionText(kInitialVersionText);
  global->SetWebsiteUrl(kWebsiteUrl);
  global->SetHelpUrl(kHelpUrl);
  return global;
}

}  // namespace reelsmith::app
