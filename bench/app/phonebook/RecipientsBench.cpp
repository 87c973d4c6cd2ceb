// Opening the recipients dialogs over large sources, offscreen: the
// Recipients dialog over a 5,000-entry phonebook (its check list a virtual
// list over the document's index, as the page's entry list is), and the
// contacts picker over 2,000 Pocket Outlook contacts. Each figure is the
// time from DoModal to the dialog's modal loop running with its first
// picture painted, then "Select All" (and "Add" in the Recipients dialog)
// and OK handing every recipient over.
//
// The Recipients dialog opens over the main frame, as from the program: its
// first open, beside the later ones, carries what the dialog itself pays
// once, not the toolkit's start (fonts, styles) or the registry's creation,
// which the program's start has paid.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/common/CContactPickerList.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/CPhonebookItem.h"
#include "app/phonebook/CRecipientPickerDlg.h"
#include "app/phonebook/CRecipientsDlg.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CStylusListCtrl.h"
#include "app/shell/CUiHelper.h"
#include "app/common/CNameNumberArray.h"
#include "app/shell/UiTextHooks.h"
#include "bench/support/BenchSetup.h"
#include "platform/core/Text.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "platform/text/CTextStore.h"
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
    e.SetLocation(1 + i);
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
// "Select All" and presses OK; prints the figures and gives the opening's.
template <class Dlg>
double Run(const char* what, ui::TestDriver& driver, Dlg& dlg, uint32_t selectAll, const CNameNumberArray& out) {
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
  return open;
}

}  // namespace

int main() {
  bench::Home home;
  if (!home.ok()) return 1;
  ui::Application app;
  ui::TestDriver driver;
  CUiHelper helper;

  const int kEntries = 5000;
  CPhonebookDoc doc;
  Clock::time_point t = Clock::now();
  FillDoc(doc, kEntries);
  std::printf("fill %d entries: %.1f ms\n", kEntries, MsSince(t));
  theTextStore.Open(CKalumoApp::kLanguageFile);
  InstallUiTextHooks(theTextStore);
  {
    // Not the application's main window: closing it ends no loop, and the
    // contact store's notices of the part below do not reach it.
    CMainFrame frame;
    frame.SetCommandLineWord(u"Load0");
    if (!frame.LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle)) return 1;
    frame.ShowWindow(ui::SW_SHOW);
    if (!driver.RunUntil([&] { return frame.IsDataFileRead(); }, 60000)) return 1;
    std::vector<double> opens;
    for (int round = 0; round < 5; ++round) {
      IndexCheckList list(doc);
      CNameNumberArray recipients;
      CRecipientsDlg dlg(&recipients, &list, false, nullptr, &frame);
      opens.push_back(Run("Recipients dialog over 5,000 entries", driver, dlg, CRecipientsDlg::kSelectAll, recipients));
    }
    std::vector<double> later(opens.begin() + 1, opens.end());
    std::sort(later.begin(), later.end());
    std::printf("Recipients dialog, first open %.1f ms (goal at most 100 ms) beside a later open %.1f ms (median): "
                "ratio %.2f\n", opens[0], later[later.size() / 2], opens[0] / later[later.size() / 2]);
    frame.DestroyWindow();
    driver.Pump();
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
  return 0;
}
