/*
 * Checks the shared library loader: file names built from the headers' major versions, loading
 * through the system search or from a set folder, and how a bad file, a missing entry point or a
 * missing data symbol fails the whole set with a message naming it. Every test uses the one loader
 * that FFmpegLoader returns, so TearDown unloads the libraries and resets the path before the next
 * test.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "component/FFmpegLoader.h"
#include "support/TempDir.h"

namespace reelsmith::component {
namespace {

class LoaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FFmpegLoader().UnloadLibs(kPlayerLibraries);
    FFmpegLoader().SetLibPath("");
  }
  bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

  TFFmpegLoader& m_loader = FFmpegLoader();
  test::TempDir m_folder;
};

TEST_F(LoaderTest, FileNamesFollowTheHeadersMajorVersions) {
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(kLibAvCodec), "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR));
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(kLibAvUtil), "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR));
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(kLibSwResample),
            "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR));
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(kLibSdl), "libSDL2-2.0.so.0");
}

TEST_F(LoaderTest, EmptyFolderPathLoadsThroughTheSystemSearchAndUnloadClearsTheTables) {
  m_loader.SetLibPath("");
  ASSERT_TRUE(m_loader.LoadLibs(kPlayerLibraries)) << m_loader.LastError();
  EXPECT_TRUE(m_loader.LibsLoaded(kConverterLibraries));
  EXPECT_TRUE(m_loader.LibsLoaded(LibraryBit(kLibSdl)));
  EXPECT_FALSE(m_loader.LibsLoaded(LibraryBit(kLibAvDevice)));
  ASSERT_NE(ff::avcodec.avcodec_version, nullptr);
  // avcodec_version keeps the major number in the bits above 16, so the loaded library must have
  // the headers' major version.
  EXPECT_EQ(ff::avcodec.avcodec_version() >> 16, unsigned(LIBAVCODEC_VERSION_MAJOR));

  // Unloading one bit leaves the rest of the set loaded, and the unloaded tables hold null entry
  // points again.
  m_loader.UnloadLibs(LibraryBit(kLibSdl));
  EXPECT_EQ(ff::sdl.SDL_Init, nullptr);
  EXPECT_TRUE(m_loader.LibsLoaded(kConverterLibraries));
  m_loader.UnloadLibs(kConverterLibraries);
  EXPECT_FALSE(m_loader.LibsLoaded(LibraryBit(kLibAvUtil)));
  EXPECT_EQ(ff::avformat.avformat_open_input, nullptr);
  EXPECT_EQ(ff::avutil.av_log_set_level, nullptr);
}

TEST_F(LoaderTest, FolderWithoutTheFilesFallsBackToTheSystemSearch) {
  m_loader.SetLibPath(m_folder.path());
  EXPECT_TRUE(m_loader.LoadLibs(kConverterLibraries)) << m_loader.LastError();
  // Loading twice is harmless.
  EXPECT_TRUE(m_loader.LoadLibs(kConverterLibraries)) << m_loader.LastError();
}

TEST_F(LoaderTest, UnloadableFileInTheFolderFailsTheWholeSetNamingFolderAndFile) {
  // A text file under libavutil's name is found in the folder and fails to load. The set then
  // fails as a whole, with no fallback to the system copy, and none of its libraries stays loaded.
  std::ofstream(m_folder.File("libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR))) << "not a library";
  m_loader.SetLibPath(m_folder.path());
  EXPECT_FALSE(m_loader.LoadLibs(kConverterLibraries));
  const std::string expected =
      "Load library " + m_folder.File("libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR)) + " error: ";
  EXPECT_TRUE(StartsWith(m_loader.LastError(), expected)) << m_loader.LastError();
  EXPECT_FALSE(m_loader.LibsLoaded(LibraryBit(kLibAvCodec)));
}

TEST_F(LoaderTest, LibraryMissingAnEntryPointNamesTheFunctionAndTheFile) {
  const std::string fileName = "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR);
  std::filesystem::copy_file(REELSMITH_FAKE_LIBRARY, m_folder.File(fileName));
  // The trailing slash checks that a folder path ending in a separator still finds the file.
  m_loader.SetLibPath(m_folder.path() + "/");
  // The error names the missing function and the file name. Libraries of the set that were already
  // loaded, such as avutil, are released.
  EXPECT_FALSE(m_loader.LoadLibs(kConverterLibraries));
  EXPECT_TRUE(StartsWith(m_loader.LastError(), "Load function sws_getContext@" + fileName + " error: "))
      << m_loader.LastError();
  EXPECT_FALSE(m_loader.LibsLoaded(LibraryBit(kLibAvUtil))) << "the whole set is released";
  EXPECT_EQ(ff::swscale.sws_getContext, nullptr);
}

TEST_F(LoaderTest, MissingDataSymbolHasItsOwnMessage) {
  struct Table {
    void* marker = nullptr;
    void* table = nullptr;
  } table;
  // Each entry gives a symbol name, the offset in the table where its address is written, and
  // whether it is a function or a variable.
  const ff::SymbolEntry entries[] = {
      {"reelsmith_fake_library_marker", offsetof(Table, marker), ff::SymbolKind::Function},
      {"reelsmith_fake_table", offsetof(Table, table), ff::SymbolKind::Variable},
  };
  void* handle = dlopen(REELSMITH_FAKE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  std::string error;
  EXPECT_FALSE(ResolveSymbols(handle, "libfake.so", entries, 2, &table, error));
  // The function resolved before the missing variable keeps its address in the table.
  EXPECT_NE(table.marker, nullptr);
  EXPECT_TRUE(StartsWith(error, "Load variable reelsmith_fake_table@libfake.so error: ")) << error;
  dlclose(handle);
}

TEST_F(LoaderTest, EmptySetIsAProgrammingError) {
  // A set mask of zero is rejected by all three calls.
  EXPECT_THROW(m_loader.LoadLibs(0), std::logic_error);
  EXPECT_THROW(m_loader.LibsLoaded(0), std::logic_error);
  EXPECT_THROW(m_loader.UnloadLibs(0), std::logic_error);
}

}  // namespace
}  // namespace reelsmith::component
