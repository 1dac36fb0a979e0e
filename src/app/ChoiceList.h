// Choice lists of the profile file: the values a conversion parameter may
// take for one profile, as comma-separated text ("as source,320x240,640x480").
// The profile dialog offers the items; the job builder checks a source value
// against the list's range.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelsmith::app {

// What an empty list value means. "null" always marks a parameter that does
// not apply to the profile; for some lists an empty value does as well.
enum class TEmptyChoiceList { kNoItems, kNotApplying };

using TChoiceItems = std::vector<std::string>;

// The items of a list, or nullopt when the parameter does not apply: the
// value is exactly "null", or empty with kNotApplying.
// Every "," ends an item, so two commas in a row give an empty item between
// them and a trailing "," gives a last empty item; items keep their blanks.
// An empty value with kNoItems is a list without items.
std::optional<TChoiceItems> ParseChoiceList(std::string_view value, TEmptyChoiceList empty);

// The meaning of an empty value for the profile file's list `key` (any
// letter case): the video encoder, audio bit rate, sample rate, audio
// encoder, channel and volume lists do not apply when empty.
TEmptyChoiceList EmptyChoiceListRule(std::string_view key);

// List `key` of profile `code` read from the profile file. An absent key,
// section or file means the parameter does not apply.
std::optional<TChoiceItems> ReadChoiceList(const std::string& profileIniPath, int code, const std::string& key);

// The bounds a source value must lie between to be kept "as source". Both
// are item texts; the caller reads them as numbers.
struct TChoiceRange {
  std::string lower;
  std::string upper;

  bool operator==(const TChoiceRange&) const = default;
};

// The range of a list value. The lower bound is the first item, or the
// second when the first is "as source" (any letter case) and text follows
// the first ",". The upper bound is the last item (which is the lower bound
// itself for "as source,128"). A value without "," or
// starting with "," has no range (nothing fits), so neither has a list of
// one value nor a "null" one.
std::optional<TChoiceRange> ChoiceListRange(std::string_view value);

}  // namespace reelsmith::app
