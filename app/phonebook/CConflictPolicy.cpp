#include "app/phonebook/CConflictPolicy.h"

#include "app/phonebook/CConflictDlg.h"
#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

namespace {

constexpr int32_t kByIndex[] = {CONFLICT_KEEP_HANDHELD, CONFLICT_KEEP_PHONE, CONFLICT_SKIP};

}  // namespace

void CConflictPolicy::NewRun() {
  m_nLastIndex = 0;
  m_bApplyToAll = false;
  m_nAllAnswer = 0;
  m_bCancelled = false;
}

int32_t CConflictPolicy::ResolveConflict(CLocalItem* local, CSyncItem* partner) {
  if (m_nImpactMode == IMPACT_HANDHELD_WINS) return CONFLICT_KEEP_HANDHELD;
  if (m_nImpactMode != IMPACT_ASK) return CONFLICT_KEEP_PHONE;
  if (m_bCancelled) return CONFLICT_SKIP;
  if (m_bApplyToAll) return m_nAllAnswer;
  return Ask(local, partner);
}

int32_t CConflictPolicy::Ask(CLocalItem* local, CSyncItem* partner) {
  // The texts are made here, on the worker that owns the items; the dialog
  // gets copies.
  platform::WString handheld, phone;
  CPhonebookEntryEx mine, theirs;
  if (local) local->ToEntry(&mine);
  DescribeEntry(local ? &mine : nullptr, local && local->GetFlag(ITEM_DELETED), handheld);
  // A contact keeps no flags (-1): only a set flag marks a deleted partner.
  const bool partnerThere = partner && partner->GetFlag(ITEM_DELETED) <= 0;
  if (partnerThere) partner->ToEntry(&theirs);
  DescribeEntry(partnerThere ? &theirs : nullptr, false, phone);
  ++m_nAsked;
  int index = m_nLastIndex;
  int applyAll = 0;
  intptr_t result = ui::CallOnUiThread(
      [&]() -> intptr_t {
        CConflictDlg dlg(m_pParent);
        dlg.m_handheld = handheld;
        dlg.m_phone = phone;
        dlg.m_nChoice = index;
        intptr_t r = dlg.DoModal();
        index = dlg.m_nChoice;
        applyAll = dlg.m_bApplyToAll;
        return r;
      },
      ui::IDCANCEL);
  if (result != ui::IDOK) {
    // Cancel skips this conflict and every later one of the run.
    m_bCancelled = true;
    return CONFLICT_SKIP;
  }
  if (index < 0 || index > 2) return CONFLICT_SKIP;
  m_nLastIndex = index;
  int32_t answer = kByIndex[index];
  if (applyAll) {
    m_bApplyToAll = true;
    m_nAllAnswer = answer;
  }
  return answer;
}

bool CConflictPolicy::MergeWithOtherPhone(int32_t memory, const PhoneIdentity& last, const PhoneIdentity& now) {
  const bool sim = memory == MEMORY_SIM;
  const platform::WString question =
      platform::FormatText(LoadText(kTextOtherPhone).c_str(), sim ? u"SIM" : u"phone", sim ? u"SIM" : u"phone memory",
                           last.Describe(memory).c_str(), now.Describe(memory).c_str());
  intptr_t result = ui::CallOnUiThread(
      [&]() -> intptr_t {
        return ui::AppMessageBox(question, ui::MB_OKCANCEL | ui::MB_DEFBUTTON2 | ui::MB_ICONQUESTION, kTextOtherPhone);
      },
      ui::IDCANCEL);
  return result == ui::IDOK;
}

bool CConflictPolicy::SyncOlderDataFile(int32_t memory) {
  const platform::WString question =
      platform::FormatText(LoadText(kTextOlderDataFile).c_str(), memory == MEMORY_SIM ? u"SIM" : u"phone memory");
  intptr_t result = ui::CallOnUiThread(
      [&]() -> intptr_t {
        return ui::AppMessageBox(question, ui::MB_OKCANCEL | ui::MB_DEFBUTTON2 | ui::MB_ICONWARNING, kTextOlderDataFile);
      },
      ui::IDCANCEL);
  return result == ui::IDOK;
}

bool CConflictPolicy::ConfirmHandheldDeletions(int32_t why, const std::vector<platform::WString>& names) {
  if (!m_deletionText || names.empty()) return false;
  // Made here, on the worker; the box gets a copy.
  platform::WString text = m_deletionText(why, names);
  const uint32_t id = m_nDeletionTextId;
  intptr_t answer = ui::CallOnUiThread(
      [text, id]() -> intptr_t { return ui::AppMessageBox(text, ui::MB_YESNO | ui::MB_ICONQUESTION, id); }, ui::IDNO);
  return answer == ui::IDYES;
}
