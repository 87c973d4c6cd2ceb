// Opening the recipients dialogs over large sources, offscreen: the
// Recipients dialog over a 5,000-entry phonebook (its check list a virtual
// list over the document's index, as the page's entry list is), and the
// contacts picker over 2,000 Pocket Outlook contacts. Each figure is the
// time from DoModal to the dialog's modal loop running with its first
// picture painted, then "Select All" (and "Add" in the Recipients dialog)
// and OK handing every recipient over. The first round includes the
// toolkit's first-use costs (fonts, styles).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/phonebook/CContactPickerList.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/CPhonebookItem.h"
#include "app/phonebook/CRecipientPickerDlg.h"
#include "app/phonebook/CRecipientsDlg.h"
#include "app/shell/CStylusListCtrl.h"
#include "app/shell/CUiHelper.h"
#include "app/sms/CNameNumberArray.h"
#include "platform/core/Text.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A check list over the document's index, rows drawn on demand.
class IndexCheckList : public CStylusListCtrl {
 public:
  explicit IndexCheckList(CPhonebookDoc& doc) : doc_(doc) {
    MapReflectNotify(ui::LVN_GETDISPINFO, [this](ui::NMHDR* hdr, ui::LRESULT*) {
      ui::LVITEM& item = reinterpret_cast<ui::NMLVDISPINFO*>(hdr)->item;
      CPhonebookItem* it = doc_.GetItem(item.iItem);
      if (!it || !(item.mask & ui::LVIF_TEXT) || !item.pszText) return;
      const char16_t* text = item.iSubItem == 0 ? it->m_entry.GetDisplayName(0) : it->GetShownNumber();
      platform::WString s = text ? text : u"";
      size_t n = std::min(s.size(), static_cast<size_t>(item.cchTextMax - 1));
      std::copy_n(s.begin(), n, item.pszText);
      item.pszText[n] = 0;
    });
  }
  bool CreateCheckList(const ui::Rect& rect, ui::Window* parent, uint32_t id, bool, int) override {
    if (!Create(kCheckListStyle | ui::LVS_REPORT, rect, parent, id)) return false;
    InsertColumn(0, u"Name", ui::LVCFMT_LEFT, 70);
    InsertColumn(1, u"Number", ui::LVCFMT_LEFT, 85);
    return true;
  }
  void Refill(int listType, int group) override {
    doc_.SetFilterMedia(listType == 100 ? 1 : listType == 200 ? 2 : listType == 250 ? 4 : 7);
    doc_.SetGroupFilter(group);
    doc_.SetSortKind(3);
    checks_.assign(static_cast<size_t>(doc_.BuildIndex()), 0);
    SetItemCount(static_cast<int>(checks_.size()));
  }
  void CheckAll() override { checks_.assign(checks_.size(), 1); }
  void UncheckAll() override { checks_.assign(checks_.size(), 0); }
  void CollectCheckedNumbers(CNameNumberArray* out) override {
    for (size_t i = 0; i < checks_.size(); ++i) {
      CPhonebookItem* it = checks_[i] ? doc_.GetItem(static_cast<int>(i)) : nullptr;
      const char16_t* number = it ? it->m_entry.GetMobileNumber() : nullptr;
      if (!number) number = it ? it->GetShownNumber() : nullptr;
      if (it) out->Add({it->m_entry.GetDisplayName(0), number ? number : u""});
    }
  }

 private:
  CPhonebookDoc& doc_;
  std::vector<uint8_t> checks_;
};

void FillDoc(CPhonebookDoc& doc, int count) {
  doc.SetMemoryRanges(1, count, 1, count);
  for (int i = 0; i < count; ++i) {
    CPhonebookEntryEx e;
    e.SetMemory(i % 2 ? MEMORY_SIM : MEMORY_PHONE);
    e.m_nLocation = 1 + i;
    std::u16string name;
    for (int k = i * 7919 % 17576, d = 0; d < 3; ++d, k /= 26) name += static_cast<char16_t>(u'a' + k % 26);
    name += platform::Utf8ToUtf16(" Person " + std::to_string(i));
    e.SetName(name.c_str());
    e.SetMobileNumber(platform::Utf8ToUtf16("+49170" + std::to_string(1000000 + i * 37)).c_str());
    e.m_nPreferredKind = NUMBER_MOBILE;
    doc.AddEntry(e);
  }
}

// Opens the dialog, times its opening with the first paint, then ticks
// "Select All" and presses OK; prints the figures.
template <class Dlg>
void Run(const char* what, ui::TestDriver& driver, Dlg& dlg, uint32_t selectAll, const CNameNumberArray& out) {
  Clock::time_point start = Clock::now();
  double open = 0, all = 0, ok = 0;
  driver.Expect(ui::Step::ForDialog(Dlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.Paint(d);
    open = MsSince(start);
    Clock::time_point t = Clock::now();
    d.PressButton(selectAll);
    if constexpr (std::is_same_v<Dlg, CRecipientsDlg>) d.PressButton(CRecipientsDlg::kAdd);
    all = MsSince(t);
    t = Clock::now();
    d.PressButton(ui::IDOK);
    ok = MsSince(t);
  }));
  dlg.DoModal();
  std::printf("%s: open and first paint %.1f ms; Select All %.1f ms; OK handing %d recipients %.1f ms\n", what,
              open, all, out.GetSize(), ok);
}

}  // namespace

int main() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kalumo-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  setenv("KALUMO_HOME", tmpl.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application app;
  ui::TestDriver driver;
  CUiHelper helper;

  const int kEntries = 5000;
  CPhonebookDoc doc;
  Clock::time_point t = Clock::now();
  FillDoc(doc, kEntries);
  std::printf("fill %d entries: %.1f ms\n", kEntries, MsSince(t));
  for (int round = 0; round < 3; ++round) {
    IndexCheckList list(doc);
    CNameNumberArray recipients;
    CRecipientsDlg dlg(&recipients, &list, false, nullptr);
    Run("Recipients dialog over 5,000 entries", driver, dlg, CRecipientsDlg::kSelectAll, recipients);
  }

  const int kContacts = 2000;
  {
    pim::ContactStore store;
    if (!store.Open()) return 1;
    for (int i = 0; i < kContacts; ++i) {
      pim::ContactItem c;
      c.SetById(pim::prop::FirstName, platform::FormatText(u"First%d", i * 7919 % kContacts));
      c.SetById(pim::prop::LastName, platform::FormatText(u"Last%d", i));
      c.SetById(pim::prop::MobileTelephoneNumber, platform::FormatText(u"+49 170 %07d", i * 7919 % 10000000));
      store.CreateContact(c);
    }
  }
  for (int round = 0; round < 3; ++round) {
    CNameNumberArray recipients;
    CRecipientPickerDlg dlg(&recipients);
    Run("contacts picker over 2,000 contacts", driver, dlg, CRecipientPickerDlg::kSelectAll, recipients);
  }
  std::filesystem::remove_all(tmpl);
  return 0;
}
