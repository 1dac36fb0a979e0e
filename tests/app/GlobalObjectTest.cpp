/*
 * Checks the global object that holds the settings and profile file paths and the product texts.
 * Created under a ScopedHome, it places both ini files in that home's data folder without writing
 * either file. GetSpecialFolder answers the common data id and gives an empty path for another id.
 * Path setters ignore text under four characters, and the title and version setters ignore empty
 * text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/GlobalUnit.h"
#include "support/TempDir.h"

namespace reelsmith::app {
namespace {

TEST(GlobalObjectTest, CreationPutsBothFilesInTheDataFolder) {
  test::ScopedHome home;
  auto global = CreateGlobalObject();
  EXPECT_EQ(global->SettingsIniPath(), home.DataDir() + "/reelsmithclipmill.ini");
  EXPECT_EQ(global->ProfileIniPath(), home.DataDir() + "/reelsmithformat.ini");
  EXPECT_EQ(global->ProductTitle(), "Reelsmith");
  EXPECT_EQ(global->VersionText(), " ver 1.80 ");
  EXPECT_FALSE(global->WebsiteUrl().empty());
  EXPECT_FALSE(global->HelpUrl().empty());
  EXPECT_FALSE(std::filesystem::exists(global->SettingsIniPath())) << "creation must not write the settings";
  // The folder comes back with a trailing slash, while the ini paths above join it with one.
  EXPECT_EQ(TGlobalObject::GetSpecialFolder(kCommonAppDataFolderId), home.DataDir() + "/");
  EXPECT_EQ(TGlobalObject::GetSpecialFolder(5), "");
}

TEST(GlobalObjectTest, SettersKeepTheOldValueForShortOrEmptyText) {
  TGlobalObject global;
  global.SetSettingsIniPath("/data/settings.ini");
  global.SetSettingsIniPath("a.i");  // 3 characters: ignored
  EXPECT_EQ(global.SettingsIniPath(), "/data/settings.ini");
  global.SetSettingsIniPath("a.in");  // 4 characters: taken
  EXPECT_EQ(global.SettingsIniPath(), "a.in");

  global.SetProfileIniPath("/data/format.ini");
  global.SetProfileIniPath("");
  EXPECT_EQ(global.ProfileIniPath(), "/data/format.ini");

  global.SetProductTitle("Reelsmith");
  global.SetProductTitle("");
  EXPECT_EQ(global.ProductTitle(), "Reelsmith");
  global.SetVersionText(" ver 1.80 ");
  global.SetVersionText("x");  // one character is enough for the other setters
  EXPECT_EQ(global.VersionText(), "x");
  // A fresh object is given no URLs first, so these lines show only that empty text leaves them
  // empty, not whether it would be ignored.
  global.SetWebsiteUrl("");
  global.SetHelpUrl("");
  EXPECT_EQ(global.WebsiteUrl(), "");
  EXPECT_EQ(global.HelpUrl(), "");
}

}  // namespace
}  // namespace reelsmith::app
