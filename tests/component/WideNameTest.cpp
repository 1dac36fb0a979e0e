/*
 * Checks ToLibraryUrl and FromLibraryUrl, which turn a file name into the URL the media library
 * opens and back again. A name gains a "file:" prefix only when a colon in it would otherwise read
 * as a protocol. Names with a known protocol, the "unicode:" form and plain paths pass through
 * unchanged, and every other name must survive the round trip.
 */
#include <gtest/gtest.h>

#include "component/WideName.h"

namespace reelsmith::component {
namespace {

TEST(WideNameTest, OnlyColonsThatAreNotProtocolsGetTheFilePrefix) {
  struct Case {
    const char* name;
    const char* url;
  };
  const Case cases[] = {
      {"/media/clip.mp4", "/media/clip.mp4"},
      {"/media/Клип 日本 🎬 x.mp4", "/media/Клип 日本 🎬 x.mp4"},
      {"clip 10:30.mp4", "file:clip 10:30.mp4"},
      {"a:b.avi", "file:a:b.avi"},
      {"/media/Запись 10:30.mkv", "file:/media/Запись 10:30.mkv"},
      {"C:\\video.avi", "file:C:\\video.avi"},  // a drive letter is no protocol
      {"file:clip.mp4", "file:file:clip.mp4"},  // a local file of that very name
      {"http://host/clip.mp4", "http://host/clip.mp4"},
      {"https://host/clip.mp4", "https://host/clip.mp4"},
      {"udp://239.0.0.1:1234", "udp://239.0.0.1:1234"},
      {"unicode:utf8:/x.mp4", "unicode:utf8:/x.mp4"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToLibraryUrl(c.name), c.url) << c.name;
    // Names already in the "unicode:" form are left out of the round trip, because FromLibraryUrl
    // strips that form and would not give them back.
    if (std::string(c.name).rfind("unicode:", 0) != 0) {
      EXPECT_EQ(FromLibraryUrl(ToLibraryUrl(c.name)), c.name) << c.name;
    }
  }
}

TEST(WideNameTest, FromUrlStripsTheUnicodeForm) {
  EXPECT_EQ(FromLibraryUrl("unicode:utf8:/v/Клип.mp4"), "/v/Клип.mp4");
  // The bare prefix is too short to strip, so it comes back unchanged.
  EXPECT_EQ(FromLibraryUrl("unicode:utf8:"), "unicode:utf8:") << "shorter than 14 bytes";
  EXPECT_EQ(FromLibraryUrl("/v/clip.mp4"), "/v/clip.mp4");
}

}  // namespace
}  // namespace reelsmith::component
