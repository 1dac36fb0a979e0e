// The profile list shown in the main window's pick list and, as a separate
// copy, in the profile dialog: one header line per catalogue group, followed
// by the group's profile lines while the group is expanded. The model knows
// no toolkit; a view draws the lines and forwards its changes through
// TProfileListListener. Main thread only, like the settings it reads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelsmith::app {

// The object behind each line of the list.
class TItemInfo {
 public:
  bool IsProfile = false;
  bool IsGroup = false;
  // The headers of the three Apple groups carry their group's caption and
  // profile lines added by expanding the first group's; lines filled from
  // [lstformat] carry none. Nothing shows or reads it on a profile line.
  std::string GroupCaption;
  // Headers: true while the group's profile lines are hidden.
  bool Collapsed = false;
  // The group number on a header, the profile code on a profile line.
  int Code = 0;
};

struct TProfileLine {
  // The header text or profile display name: what is shown and stored.
  std::string text;
  // Never null. Held by pointer so that a view may keep it while lines are
  // inserted or removed around it.
  std::unique_ptr<TItemInfo> info;
};

struct TPickedProfile {
  std::string name;
  int code = 0;
};

// Changes of a TProfileListModel, in the shape a Qt item model forwards to
// its begin/end calls. Each Begin is followed by its End once the lines have
// changed; indices refer to the list before the change for Begin calls.
class TProfileListListener {
 public:
  virtual ~TProfileListListener() = default;
  virtual void BeginReset() {}
  virtual void EndReset() {}
  virtual void BeginInsertLines(int /*first*/, int /*count*/) {}
  virtual void EndInsertLines() {}
  virtual void BeginRemoveLines(int /*first*/, int /*count*/) {}
  virtual void EndRemoveLines() {}
  // A header's Collapsed state changed (its glyph must be redrawn).
  virtual void LineChanged(int /*index*/) {}
  // A different line, or none (-1), is selected now. Not raised when the
  // selected line only moves because lines were inserted or removed above it.
  virtual void SelectionChanged(int /*index*/) {}
};

class TProfileListModel {
 public:
  // ProfileNames holds kNameTableSide groups of kNameTableSide slots,
  // indexed [group * kNameTableSide + position]; an empty slot is no profile.
  static constexpr int kNameTableSide = 51;
  // Filling shows the first kFillSlots slots of an expanded group, expanding
  // by hand the first kExpandSlots.
  static constexpr int kFillSlots = 31;
  static constexpr int kExpandSlots = 50;

  TProfileListModel();

  // Not owned; may be null. Must outlive the model or be reset before.
  void SetListener(TProfileListListener* listener) { m_listener = listener; }

  // Rebuilds the lines and ProfileNames from the catalogue, each group
  // collapsed or not as stored in [lstformat], and selects the line whose
  // text equals the trimmed "FormatName" (none when no line matches). The
  // untrimmed name becomes ProfileBoxText; a pick held in memory is dropped.
  void FillProfileList(const std::string& settingsIniPath);

  // Writes every header's Collapsed state to [lstformat]. False when any
  // write failed.
  bool SaveProfileListState(const std::string& settingsIniPath) const;

  // Expands a collapsed header: its group's names are inserted right after
  // it, in position order. Collapses an expanded one: the profile lines up to
  // the next header or the end are removed. False, with nothing changed, for
  // a profile line or an index outside the list.
  bool ToggleGroup(int lineIndex);

  // The main window's pick: stores the line as the current profile
  // ("FormatName" := its text, "FormatCode" := its code) and shows it in the
  // profile box. nullopt, with nothing written, for a header line or an index
  // outside the list. A failed write is not reported; the next read simply
  // sees the previous profile.
  std::optional<TPickedProfile> PickProfile(int lineIndex, const std::string& settingsIniPath);
  // The profile dialog's pick: kept in memory (Picked) until the dialog's
  // OK stores it; nothing is written.
  std::optional<TPickedProfile> PickProfileInMemory(int lineIndex);
  // The last pick since the list was filled.
  const std::optional<TPickedProfile>& Picked() const { return m_picked; }

  // The line under the pointer becomes the selected one; -1 or an index
  // outside the list selects none.
  void SelectLine(int index);
  int SelectedIndex() const { return m_selected; }

  // The text of the profile box beside the list: the stored "FormatName"
  // after filling, the picked name after a pick.
  const std::string& ProfileBoxText() const { return m_boxText; }

  // The list's height when sized to its lines of itemHeight pixels: one
  // spare line while the lines take less than kHeightLimit, else just below
  // the limit. The window sizes the list again when it shows it.
  static constexpr int kHeightLimit = 380;
  int FittedHeight(int itemHeight) const;

  int LineCount() const { return static_cast<int>(m_lines.size()); }
  const std::vector<TProfileLine>& Lines() const { return m_lines; }
  // Both throw std::out_of_range for an index outside the list.
  const std::string& LineText(int index) const;
  const TItemInfo& ItemInfo(int index) const;
  // The first line with exactly this text, or -1.
  int FindLine(std::string_view text) const;

  const std::vector<std::string>& ProfileNames() const { return m_profileNames; }

 private:
  const TProfileLine* ProfileLineAt(int lineIndex) const;
  void InsertLines(int first, std::vector<TProfileLine> lines);
  void RemoveLines(int first, int count);
  void SetSelected(int index);

  std::vector<TProfileLine> m_lines;
  std::vector<std::string> m_profileNames;
  int m_selected = -1;
  std::string m_boxText;
  std::optional<TPickedProfile> m_picked;
  TProfileListListener* m_listener = nullptr;
};

}  // namespace reelsmith::app
