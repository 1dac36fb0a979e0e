// One list of the profile dialog: filled from a choice list of the profile
// file, its entries drawn in the design's colours (the highlighted one on a
// light blue with a frame, the others on white, one line each, cut with an
// ellipsis), and telling which entry is selected and what text it shows.
// A list a person may type into keeps a typed text apart from the entries.
// Main thread only.
#pragma once

#include <QComboBox>

#include <optional>

#include "app/ChoiceList.h"
#include "app/ProfileChoices.h"

namespace reelsmith::ui {

class TChoiceCombo : public QComboBox {
  Q_OBJECT

 public:
  enum class TEditing { ListOnly, Typed };

  // `caption` is the label's text without its colon: the accessible name.
  TChoiceCombo(const char* name, const QString& caption, TEditing editing, QWidget* parent);

  // The list's entries, each shown by the drop-down; nullopt (the parameter
  // does not apply) leaves the list empty and disabled. Nothing is selected
  // afterwards.
  void SetItems(const std::optional<app::TChoiceItems>& items);
  // Selects entry `entry`; -1 or a position outside the list selects none
  // and clears the text.
  void SelectEntry(int entry);
  // A stored typed value: the text of a list one may type into; a list-only
  // one selects the entry with exactly this text, or none.
  void ShowText(const QString& text);
  // The selected entry and the text shown. The entry is -1 when nothing is
  // selected or the text was typed over the selected entry's.
  app::TComboChoice Choice() const;

  // Never narrower than the longest entry (QComboBox keeps the minimum it
  // computed before the entries came).
  QSize minimumSizeHint() const override { return sizeHint(); }

  bool HasItems() const { return count() > 0; }
  // The last SetItems had a list: the parameter applies to the profile.
  bool Applies() const { return m_applies; }
  // Enabled while its group is and its list applies to the profile.
  void EnableWithGroup(bool groupEnabled) { setEnabled(groupEnabled && m_applies); }

 private:
  bool m_applies = true;  // the last SetItems had a list
};

}  // namespace reelsmith::ui
