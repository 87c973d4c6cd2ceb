#pragma once
// The message page in the real main frame (a recording page in the
// phonebook's place), with helpers that file messages into its store.
#include <memory>
#include <string>
#include <vector>

#include "app/common/IDialerHandOver.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/UiTextHooks.h"
#include "app/sms/CSmsView.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "tests/app/shell/FrameTestPages.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace smstest {

// Stands in for the phonebook page: records the numbers handed over.
class PhonebookProbe : public frametest::TestPage {
 public:
  PhonebookProbe() : frametest::TestPage(0) {
    MapCommand(cmd::kUseNumber, [this] {
      const char16_t* n = m_pServices ? m_pServices->GetNumberToUse() : nullptr;
      used.emplace_back(n ? n : u"");
    });
  }
  std::vector<platform::WString> used;
};

// Stands in for the dialer page: records the numbers handed over to call.
class DialerProbe : public frametest::TestPage, public IDialerHandOver {
 public:
  DialerProbe() : frametest::TestPage(kDialerPageIndex) {}
  void HandOverNumber(platform::WStringView number, platform::WStringView name) override {
    handed.emplace_back(platform::WString(number), platform::WString(name));
  }
  std::vector<std::pair<platform::WString, platform::WString>> handed;
};

inline PhonebookProbe* g_phonebook = nullptr;
inline DialerProbe* g_dialer = nullptr;
inline CSmsView* g_page = nullptr;

inline SmsTimeStamp Stamp(int year, int month, int day, int hour, int minute, int second = 0) {
  SmsTimeStamp t{};
  t.year = year - 2000;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// A received message filed as the phone reading files it.
inline CSmsMessage* Received(CSmsStore& store, int folder, const char16_t* from, const platform::WString& text,
                             SmsTimeStamp when, bool isNew = false) {
  CSmsMessage m;
  m.SetNumber(from);
  m.SetText(text);
  m.m_record.received = SMS_RECEIVED;
  CSmsMessage* head = store.AddMessage(m, folder);
  if (!head) return nullptr;
  for (const auto& p : store.Messages()) {
    if (p == head || p->m_pHead == head) {
      p->m_record.timeStamp = when;
      p->m_record.isNew = isNew ? 1 : 0;
      p->m_record.received = SMS_RECEIVED;
    }
  }
  return head;
}

inline CSmsMessage* Written(CSmsStore& store, int folder, const char16_t* to, const platform::WString& text,
                            SmsTimeStamp when) {
  CSmsMessage m;
  m.SetDestination(to);
  m.SetText(text);
  CSmsMessage* head = store.AddMessage(m, folder);
  if (head) head->m_record.timeStamp = when;
  return head;
}

inline size_t InFolder(CSmsStore& store, int folder) {
  size_t n = 0;
  for (const auto& m : store.Messages()) n += m->m_nFolder == folder;
  return n;
}

class SmsPage : public uitest::UiTest {
 protected:
  static constexpr const char16_t* kKey = u"SOFTWARE\\Kelto\\Kalumo";

  void SetUp() override {
    uitest::UiTest::SetUp();
    InstallUiTextHooks(theTextStore);
    auto& reg = platform::Registry::Instance();
    (void)reg.DeleteKey(kKey);  // may be missing already
    (void)reg.DeleteKey(CSmsStore::kRegistryKey);  // may be missing already
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
    for (const char16_t* f : {u"\\smsdata.smf", u"\\smsinfo.smf"})
      std::filesystem::remove_all(*platform::ResolveDevicePath(f));
    CMainFrame::SetPageCreator(0, +[]() -> CPageView* { return g_phonebook = new PhonebookProbe(); });
    CMainFrame::SetPageCreator(1, +[]() -> CPageView* { return g_page = static_cast<CSmsView*>(CSmsView::CreatePage()); });
    CMainFrame::SetPageCreator(kDialerPageIndex, +[]() -> CPageView* { return g_dialer = new DialerProbe(); });
  }
  void TearDown() override {
    frame.reset();
    g_page = nullptr;
    g_phonebook = nullptr;
    g_dialer = nullptr;
    for (int i = 0; i < 5; ++i) CMainFrame::SetPageCreator(i, nullptr);
    uitest::UiTest::TearDown();
  }
  // The frame on "Load1" with a data file open; manager null: a recording phone.
  void Start(const char16_t* lastFile = u"\\My Documents\\Home.klf", bool recordingPhone = true,
             const char16_t* word = u"Load1") {
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(kKey), u"TheLastFile", lastFile), platform::RegResult::Ok);
    frame = std::make_unique<CMainFrame>();
    frame->SetCommandLineWord(word);
    if (recordingPhone) {
      manager = new frametest::TestManager;
      frame->GetPhoneLink()->AdoptManager(manager);
    }
    ASSERT_TRUE(frame->LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle));
    frame->ShowWindow(ui::SW_SHOW);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }));
    ASSERT_TRUE(g_page);
    page = g_page;
    // The page shown first is drawn before its messages are in.
    if (frame->GetCurrentPage() == page) ASSERT_TRUE(driver.RunUntil([&] { return !page->IsStoreReadPending(); }));
  }
  bool Enabled(uint32_t id) {
    ui::CmdUI ui;
    ui.id = id;
    frame->DoUpdate(ui, true);
    return ui.enabled;
  }
  void Command(uint32_t id) {
    frame->SendMessage(ui::WM_COMMAND, id, 0);
    driver.Pump();
  }
  void Show(int folder) {
    page->SetCurrentFolder(folder);
    page->RefreshView();
  }
  void Select(int row) {
    CSMSListCtrl& list = page->List();
    list.SetItemState(-1, 0, ui::LVIS_SELECTED);
    if (row >= 0) list.SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  }
  std::vector<platform::WString> Column(int column) {
    std::vector<platform::WString> out;
    for (int r = 0; r < page->List().GetItemCount(); ++r) out.push_back(page->List().GetItemText(r, column));
    return out;
  }

  std::unique_ptr<CMainFrame> frame;
  frametest::TestManager* manager = nullptr;
  CSmsView* page = nullptr;
};

}  // namespace smstest
