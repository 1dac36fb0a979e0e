/*
 * Keeps a flat list of catalogue group headers, each followed by its profile lines, plus a name
 * table holding every group's names so a collapsed group can be expanded without rereading the
 * catalogue. FillProfileList must run first: it clears lines, names, selection and pick, then
 * rebuilds them. ToggleGroup then adds or drops a header's lines through InsertLines and
 * RemoveLines, which keep m_selected on the same line and send the listener its begin/end pairs. A
 * pick records the line's text and code, and PickProfile also writes them to the settings file.
 */
#include "ProfileListModel.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "app/ProfileCatalogue.h"
#include "app/Settings.h"

namespace reelsmith::app {
namespace {

// Blanks and control characters around a stored name do not count.
std::string_view Trimmed(std::string_view text) {
  // Every byte up to and including the space counts as blank, so tabs, newlines and other control
  // characters are stripped; the unsigned cast keeps bytes 128 and above.
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

TProfileLine MakeLine(std::string_view text, TItemInfo info) {
  return TProfileLine{std::string(text), std::make_unique<TItemInfo>(std::move(info))};
}

TProfileLine MakeProfileLine(std::string_view name, int code, std::string_view caption) {
  return MakeLine(name, TItemInfo{.IsProfile = true,
                                  .IsGroup = false,
                                  .GroupCaption = std::string(caption),
                                  .Collapsed = false,
                                  .Code = code});
}

}  // namespace

// 51 × 51 = 2601 empty slots, one per group position; the table keeps this size and fills only
// overwrite it.
TProfileListModel::TProfileListModel() : m_profileNames(kNameTableSide * kNameTableSide) {}

void TProfileListModel::FillProfileList(const std::string& settingsIniPath) {
  if (m_listener) m_listener->BeginReset();
  m_lines.clear();
  // Clearing every slot first keeps names from an earlier fill out of a group that now has fewer
  // profiles.
  std::ranges::fill(m_profileNames, std::string());
  m_picked.reset();
  m_selected = -1;

  for (int group = 0; group < kProfileGroupCount; ++group) {
    const bool collapsed = ReadGroupCollapsed(settingsIniPath, group);
    m_lines.push_back(MakeLine(GroupHeaderText(group), TItemInfo{.IsProfile = false,
                                                                 .IsGroup = true,
                                                                 .GroupCaption = std::string(GroupCaptionText(group)),
                                                                 .Collapsed = collapsed,
                                                                 .Code = group}));

    const auto profiles = GroupProfiles(group);
    // Only a group's first 51 names are stored; for example, group 2 with 60 profiles fills slots
    // 102..152 and drops the last nine.
    const size_t stored = std::min(profiles.size(), static_cast<size_t>(kNameTableSide));
    for (size_t position = 0; position < stored; ++position)
      m_profileNames[static_cast<size_t>(group * kNameTableSide) + position] = profiles[position];

    if (collapsed) continue;
    // Filling shows slots 0..30, while expanding by hand shows 0..49, so a group with more than 31
    // names shows more lines after a collapse and expand than after a fill.
    for (int slot = 0; slot < kFillSlots; ++slot) {
      const std::string& name = m_profileNames[static_cast<size_t>(group * kNameTableSide + slot)];
      if (!name.empty()) m_lines.push_back(MakeProfileLine(name, ProfileCode(group, slot), {}));
    }
  }

  m_boxText = ReadSetting(settingsIniPath, settings::kFormatName);
  // Only the search uses the trimmed name; m_boxText keeps the name as stored, and a name matching
  // no line leaves the selection at -1.
  m_selected = FindLine(Trimmed(m_boxText));
  if (m_listener) {
    m_listener->EndReset();
    m_listener->SelectionChanged(m_selected);
  }
}

bool TProfileListModel::SaveProfileListState(const std::string& settingsIniPath) const {
  bool allWritten = true;
  for (const TProfileLine& line : m_lines) {
    if (line.info->IsGroup && !WriteGroupCollapsed(settingsIniPath, line.info->Code, line.info->Collapsed))
      allWritten = false;
  }
  return allWritten;
}

bool TProfileListModel::ToggleGroup(int lineIndex) {
  if (lineIndex < 0 || lineIndex >= LineCount()) return false;
  // This refers to the heap-held TItemInfo rather than the vector element, so it stays valid even
  // if InsertLines reallocates m_lines.
  TItemInfo& header = *m_lines[static_cast<size_t>(lineIndex)].info;
  if (!header.IsGroup) return false;

  if (header.Collapsed) {
    // Names go in one after another, so a group with empty slots still gets
    // its lines directly under the header.
    const int group = header.Code;
    std::vector<TProfileLine> added;
    for (int slot = 0; slot < kExpandSlots; ++slot) {
      const std::string& name = m_profileNames[static_cast<size_t>(group * kNameTableSide + slot)];
      // Every line added here carries the caption of group 0, whichever group is expanded, while
      // filled lines carry an empty caption.
      if (!name.empty()) added.push_back(MakeProfileLine(name, ProfileCode(group, slot), GroupCaptionText(0)));
    }
    InsertLines(lineIndex + 1, std::move(added));
  } else {
    const auto first = m_lines.begin() + lineIndex + 1;
    const auto end = std::find_if(first, m_lines.end(), [](const TProfileLine& line) { return line.info->IsGroup; });
    RemoveLines(lineIndex + 1, static_cast<int>(std::distance(first, end)));
  }
  // The flag flips only after the lines have changed, so LineChanged sees the new state.
  header.Collapsed = !header.Collapsed;
  if (m_listener) m_listener->LineChanged(lineIndex);
  return true;
}

std::optional<TPickedProfile> TProfileListModel::PickProfile(int lineIndex, const std::string& settingsIniPath) {
  std::optional<TPickedProfile> picked = PickProfileInMemory(lineIndex);
  if (picked) {
    WriteSetting(settingsIniPath, settings::kFormatName, picked->name);
    WriteSetting(settingsIniPath, settings::kFormatCode, picked->code);
  }
  return picked;
}

std::optional<TPickedProfile> TProfileListModel::PickProfileInMemory(int lineIndex) {
  const TProfileLine* line = ProfileLineAt(lineIndex);
  if (!line) return std::nullopt;
  // A new pick replaces any earlier one; the selection is not touched.
  m_picked = TPickedProfile{line->text, line->info->Code};
  m_boxText = line->text;
  return m_picked;
}

void TProfileListModel::SelectLine(int index) { SetSelected(index >= 0 && index < LineCount() ? index : -1); }

int TProfileListModel::FittedHeight(int itemHeight) const {
  // Example with 20-pixel items: 10 lines give 200 < 380, so the result is 220; 19 lines give 380,
  // which is not below the limit, so the result is 379.
  return LineCount() * itemHeight < kHeightLimit ? (LineCount() + 1) * itemHeight : kHeightLimit - 1;
}

const std::string& TProfileListModel::LineText(int index) const { return m_lines.at(static_cast<size_t>(index)).text; }

const TItemInfo& TProfileListModel::ItemInfo(int index) const { return *m_lines.at(static_cast<size_t>(index)).info; }

int TProfileListModel::FindLine(std::string_view text) const {
  // The comparison is exact and case-sensitive, made through a projection onto each line's text.
  const auto found = std::ranges::find(m_lines, text, &TProfileLine::text);
  return found == m_lines.end() ? -1 : static_cast<int>(std::distance(m_lines.begin(), found));
}

const TProfileLine* TProfileListModel::ProfileLineAt(int lineIndex) const {
  if (lineIndex < 0 || lineIndex >= LineCount()) return nullptr;
  const TProfileLine& line = m_lines[static_cast<size_t>(lineIndex)];
  return line.info->IsProfile ? &line : nullptr;
}

void TProfileListModel::InsertLines(int first, std::vector<TProfileLine> lines) {
  if (lines.empty()) return;
  const int count = static_cast<int>(lines.size());
  if (m_listener) m_listener->BeginInsertLines(first, count);
  m_lines.insert(m_lines.begin() + first, std::make_move_iterator(lines.begin()),
                 std::make_move_iterator(lines.end()));
  // Lines inserted at or above the selected line push it down; for example, a selection at 4 with
  // 3 lines inserted at 2 becomes 7.
  if (m_selected >= first) m_selected += count;
  if (m_listener) m_listener->EndInsertLines();
}

void TProfileListModel::RemoveLines(int first, int count) {
  if (count <= 0) return;
  if (m_listener) m_listener->BeginRemoveLines(first, count);
  m_lines.erase(m_lines.begin() + first, m_lines.begin() + first + count);
  // This is decided before the shift below; for example, with first 3 and count 2, a selection at
  // 4 is removed (becomes -1), while one at 6 becomes 4.
  const bool selectionRemoved = m_selected >= first && m_selected < first + count;
  if (m_selected >= first + count) m_selected -= count;
  if (selectionRemoved) m_selected = -1;
  if (m_listener) m_listener->EndRemoveLines();
  // SelectionChanged is raised only when the selected line itself went, and only after
  // EndRemoveLines.
  if (selectionRemoved && m_listener) m_listener->SelectionChanged(-1);
}

void TProfileListModel::SetSelected(int index) {
  // An unchanged index raises no notification.
  if (index == m_selected) return;
  m_selected = index;
  if (m_listener) m_listener->SelectionChanged(index);
}

}  // namespace reelsmith::app
