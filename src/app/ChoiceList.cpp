#include "ChoiceList.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "app/IniFile.h"
#include "app/ProfileCatalogue.h"

namespace reelsmith::app {
namespace {

constexpr std::string_view kNotApplying = "null";
constexpr std::string_view kAsSource = "as source";

// The profile file's lists that are stored empty, rather than "null", for
// profiles without the parameter.
constexpr std::array<std::string_view, 6> kEmptyMeansNotApplying{
    "VideoEncoder", "AudioBitRate", "SampleRate", "AudioEncoder", "Channel", "Volume",
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Non-empty text always yields one more item than it has commas.
TChoiceItems SplitItems(std::string_view value) {
  TChoiceItems items;
  if (value.empty()) return items;
  std::string current;
  for (const char c : value) {
    if (c == ',') {
      items.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  items.push_back(std::move(current));
  return items;
}

}  // namespace

std::optional<TChoiceItems> ParseChoiceList(std::string_view value, TEmptyChoiceList empty) {
  if (value == kNotApplying) return std::nullopt;
  if (value.empty() && empty == TEmptyChoiceList::kNotApplying) return std::nullopt;
  return SplitItems(value);
}

TEmptyChoiceList EmptyChoiceListRule(std::string_view key) {
  const bool notApplying = std::ranges::any_of(
      kEmptyMeansNotApplying, [key](std::string_view listKey) { return EqualsIgnoringCase(key, listKey); });
  return notApplying ? TEmptyChoiceList::kNotApplying : TEmptyChoiceList::kNoItems;
}

std::optional<TChoiceItems> ReadChoiceList(const std::string& profileIniPath, int code, const std::string& key) {
  const std::string value =
      IniReadString(profileIniPath, FormatInfoSection(code), key, std::string(kNotApplying));
  return ParseChoiceList(value, EmptyChoiceListRule(key));
}

std::optional<TChoiceRange> ChoiceListRange(std::string_view value) {
  const size_t firstComma = value.find(',');
  if (firstComma == std::string_view::npos || firstComma == 0) return std::nullopt;

  const TChoiceItems items = SplitItems(value);
  const bool skipAsSource = EqualsIgnoringCase(items.front(), kAsSource) && firstComma + 1 < value.size();
  // The last item closes the range even after a single comma: "128,256"
  // admits 256. For "as source,128" the last item is the lower bound itself.
  return TChoiceRange{items[skipAsSource ? 1 : 0], items.back()};
}

}  // namespace reelsmith::app
