/*
 * Checks that InstallProfileFile copies the shipped profile file over the target only when the
 * target is missing or has a lower Version in [ProfileFile], and that it reports a missing source
 * or a failed copy. The Format key of [formatInfo0] marks which copy the target holds.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/IniFile.h"
#include "app/ProfileFileInstaller.h"
#include "support/TempDir.h"

namespace reelsmith::app {
namespace {

class ProfileFileInstallerTest : public ::testing::Test {
 protected:
  void WriteProfileFile(const std::string& path, int version, const std::string& format) {
    std::ofstream(path) << "[ProfileFile]\nVersion=" << version << "\n[formatInfo0]\nFormat=" << format << "\n";
  }
  std::string FormatOf(const std::string& path) { return IniReadString(path, "formatInfo0", "Format", ""); }

  test::TempDir m_dir;
  std::string m_shipped = m_dir.File("shipped.ini");
  std::string m_target = m_dir.File("data/reelsmithformat.ini");
};

TEST_F(ProfileFileInstallerTest, CopiesWhenMissingOrOlderOnly) {
  WriteProfileFile(m_shipped, 3, "ipod");
  EXPECT_EQ(InstallProfileFile(m_shipped, m_target), ProfileInstallResult::Installed);
  EXPECT_EQ(FormatOf(m_target), "ipod");

  WriteProfileFile(m_target, 2, "old");
  EXPECT_EQ(InstallProfileFile(m_shipped, m_target), ProfileInstallResult::Installed);
  EXPECT_EQ(FormatOf(m_target), "ipod");

  // An equal version keeps the edited target, so the version decides, not the contents.
  WriteProfileFile(m_target, 3, "same version, edited");
  EXPECT_EQ(InstallProfileFile(m_shipped, m_target), ProfileInstallResult::AlreadyCurrent);
  EXPECT_EQ(FormatOf(m_target), "same version, edited");

  WriteProfileFile(m_target, 9, "newer");
  EXPECT_EQ(InstallProfileFile(m_shipped, m_target), ProfileInstallResult::AlreadyCurrent);
  EXPECT_EQ(FormatOf(m_target), "newer");
}

TEST_F(ProfileFileInstallerTest, ReportsMissingShippedCopyAndUnwritableTarget) {
  EXPECT_EQ(InstallProfileFile(m_dir.File("none.ini"), m_target), ProfileInstallResult::NoShippedCopy);
  // An empty source path is reported like a missing file.
  EXPECT_EQ(InstallProfileFile("", m_target), ProfileInstallResult::NoShippedCopy);
  WriteProfileFile(m_shipped, 1, "ipod");
  // A regular file named "file" stands where the target's directory would have to be, so the copy
  // cannot be written.
  std::ofstream(m_dir.File("file")) << "x";
  EXPECT_EQ(InstallProfileFile(m_shipped, m_dir.File("file/reelsmithformat.ini")), ProfileInstallResult::CopyFailed);
}

TEST_F(ProfileFileInstallerTest, ProgramRunFromTheBuildTreeFindsTheRepositoryCopy) {
  const std::string shipped = ShippedProfileFilePath();
  ASSERT_FALSE(shipped.empty());
  // The copy found from the build tree must carry a version of at least 1.
  EXPECT_GE(IniReadInteger(shipped, kProfileFileVersionSection, kProfileFileVersionKey, 0), 1);
}

}  // namespace
}  // namespace reelsmith::app
