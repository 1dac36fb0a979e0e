// What the suites that convert through the conversion start share: the
// libraries loaded once, a scratch home with its settings and profile file
// paths, an output folder stored in the settings, the component and a
// scripted prompt.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/GlobalUnit.h"
#include "app/ScriptedPrompt.h"
#include "app/Settings.h"
#include "component/FFmpegLogger.h"
#include "component/VAvudaZOZ.h"
#include "support/TempDir.h"

namespace reelsmith::app {

class ConversionFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    component::TVAvudaZOZ loader;
    ASSERT_TRUE(loader.LoadAVLib("")) << loader.LastErrMsg();
  }

  void SetUp() override {
    component::FFLogger().SetOnLog(nullptr);
    component::FFLogger().SetLogLevel(component::llError);
    m_global.SetSettingsIniPath(m_home.DataDir() + "/reelsmithclipmill.ini");
    m_global.SetProfileIniPath(m_home.DataDir() + "/reelsmithformat.ini");
    WriteSetting(m_global.SettingsIniPath(), settings::kOutputDir, m_out);
  }

  test::ScopedHome m_home;
  std::string m_out = m_home.dir().File("out");
  TGlobalObject m_global;
  component::TVAvudaZOZ m_converter;
  test::ScriptedPrompt m_prompt;
};

}  // namespace reelsmith::app
