// The edit suites draw text, which needs the toolkit's font system: a
// QGuiApplication on the off-screen platform, made before any test runs.
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
