#pragma once
// The phonebook page's answer to each conflict of a run (its ResolveConflict):
// by the "ImpactMode" policy, or by asking the user with the Conflict
// Resolving dialog, which "Apply to All" and Cancel cut short for the rest
// of the run. Called on the synchronisation worker thread; the dialog runs
// on the user-interface thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Text.h"

#include "app/phonebook/IConflictResolver.h"

namespace ui {
class Window;
}

enum ImpactMode : int32_t {
  IMPACT_HANDHELD_WINS = 0,  // "Replace data on mobile phone"
  IMPACT_PHONE_WINS = 1,     // "Replace data on Kalumo"
  IMPACT_ASK = 2,            // "Ask user"
};

class CConflictPolicy : public IConflictResolver {
 public:
  explicit CConflictPolicy(int32_t impactMode = IMPACT_ASK, ui::Window* parent = nullptr)
      : m_nImpactMode(impactMode), m_pParent(parent) {}

  void SetImpactMode(int32_t mode) { m_nImpactMode = mode; }
  // Every "Sync. with Phone" run asks afresh.
  void NewRun();
  int32_t ResolveConflict(CLocalItem* local, CSyncItem* partner) override;
  // Asks whatever the impact mode: only the user can tell two phones apart.
  bool MergeWithOtherPhone(int32_t memory, const PhoneIdentity& last, const PhoneIdentity& now) override;
  bool SyncOlderDataFile(int32_t memory) override;
  int Asked() const { return m_nAsked; }

  // The text of the Yes/No question before entries the phone lacks are
  // deleted on the handheld, and its text id; without it nothing is asked
  // and nothing deleted.
  using DeletionText = std::function<platform::WString(int32_t why, const std::vector<platform::WString>& names)>;
  void SetDeletionQuestion(uint32_t textId, DeletionText text) {
    m_nDeletionTextId = textId;
    m_deletionText = std::move(text);
  }
  bool ConfirmHandheldDeletions(int32_t why, const std::vector<platform::WString>& names) override;

 private:
  int32_t Ask(CLocalItem* local, CSyncItem* partner);

  int32_t m_nImpactMode;
  ui::Window* m_pParent;
  int m_nLastIndex = 0;  // the radio the next dialog opens with
  bool m_bApplyToAll = false;
  int32_t m_nAllAnswer = 0;
  std::atomic<bool> m_bCancelled{false};
  int m_nAsked = 0;
  uint32_t m_nDeletionTextId = 0;
  DeletionText m_deletionText;
};
