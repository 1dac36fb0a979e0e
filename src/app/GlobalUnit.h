// The one application-wide object: where the two INI files live, the
// product's titles and web addresses, and the folder helpers every window
// consults. Created by the program's start-up (CreateGlobalObject) and owned
// by whoever runs the main loop; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace reelsmith::app {

class TGlobalObject {
 public:
  const std::string& HelpUrl() const { return m_helpUrl; }
  const std::string& SettingsIniPath() const { return m_settingsIniPath; }
  const std::string& ProfileIniPath() const { return m_profileIniPath; }
  const std::string& ProductTitle() const { return m_productTitle; }
  const std::string& VersionText() const { return m_versionText; }
  const std::string& WebsiteUrl() const { return m_websiteUrl; }

  // The two path setters keep the old value when given 3 characters or
  // fewer; the others keep it when given an empty text.
  void SetHelpUrl(const std::string& value);
  void SetSettingsIniPath(const std::string& value);
  void SetProfileIniPath(const std::string& value);
  void SetProductTitle(const std::string& value);
  void SetVersionText(const std::string& value);
  void SetWebsiteUrl(const std::string& value);

  // Stateless helpers kept here because every window reaches them through
  // the global object. GetSpecialFolder knows the common application-data
  // folder (id 35) only; other ids give an empty text.
  static std::string GetSpecialFolder(int folderId);
  static bool IsDirectoryWritable(const std::string& folder);
  static std::string GetLoginName();
  static std::string GetFileVersionText();
  static std::string RightStr(const std::string& text, std::uint16_t count);

 private:
  std::string m_helpUrl;
  std::string m_settingsIniPath;
  std::string m_profileIniPath;
  std::string m_productTitle;
  std::string m_versionText;
  std::string m_websiteUrl;
};

inline constexpr int kCommonAppDataFolderId = 35;
inline constexpr char kSettingsFileName[] = "reelsmithclipmill.ini";
inline constexpr char kProfileFileName[] = "reelsmithformat.ini";
inline constexpr char kProductTitle[] = "Reelsmith";
// The title the program runs under until the main window exists.
inline constexpr char kStartupTitle[] = "Clipwren";
inline constexpr char kInitialVersionText[] = " ver 1.80 ";

// The main window's creation step for the global object: the INI paths in
// the common data folder, the product title, version text and addresses.
// The files are neither created nor read here.
std::unique_ptr<TGlobalObject> CreateGlobalObject();

}  // namespace reelsmith::app
