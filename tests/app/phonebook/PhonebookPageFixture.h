#pragma once
// The phonebook page in the real main frame, with its dialogs answered by
// the test, a message page that records the recipients handed to it and a
// dialer page with a real line controller that records the hand-over.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/common/IDialerHandOver.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/UiTextHooks.h"
#include "app/common/CNameNumberArray.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/FileDialog.h"
#include "tests/app/shell/FrameTestPages.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace pbtest {

// The page with the dialogs a test scripts answered by the script, the
// others shown.
class ScriptedPhonebookView : public CPhonebookView {
 public:
  std::function<int(CPhonebookEntryEx*, bool)> entryDialog;
  std::function<int(int32_t*)> copyMoveDialog;
  std::function<int(PhonebookModes&)> phoneSyncDialog;
  std::function<int(int32_t*, int32_t*, int32_t*)> optionsDialog;
  std::function<int(bool, platform::WString*)> passwordDialog;
  platform::WString importFile;
  std::function<int(std::vector<int32_t>*, std::vector<int32_t>*, int32_t*)> outlookImportDialog;
  std::function<int(std::vector<CPhonebookItem*>*)> exportDialog;
  std::vector<std::string> calls;

 protected:
  int RunEntryDialog(CPhonebookEntryEx* entry, bool addMode) override {
    calls.push_back(addMode ? "EntryAdd" : "EntryEdit");
    return entryDialog ? entryDialog(entry, addMode) : CPhonebookView::RunEntryDialog(entry, addMode);
  }
  int RunCopyMoveDialog(int32_t* medium) override {
    calls.push_back("CopyMove");
    return copyMoveDialog ? copyMoveDialog(medium) : CPhonebookView::RunCopyMoveDialog(medium);
  }
  int RunPhoneSyncDialog() override {
    calls.push_back("PhoneSync");
    return phoneSyncDialog ? phoneSyncDialog(m_modes) : CPhonebookView::RunPhoneSyncDialog();
  }
  int RunOptionsDialog(int32_t* removeX, int32_t* unicode, int32_t* order) override {
    calls.push_back("Options");
    return optionsDialog ? optionsDialog(removeX, unicode, order)
                         : CPhonebookView::RunOptionsDialog(removeX, unicode, order);
  }
  int RunPasswordDialog(bool isNew, platform::WString* password) override {
    calls.push_back(isNew ? "NewPassword" : "Password");
    return passwordDialog ? passwordDialog(isNew, password) : CPhonebookView::RunPasswordDialog(isNew, password);
  }
  int RunOutlookImportDialog(std::vector<int32_t>* oids, std::vector<int32_t>* saveTo, int32_t* medium) override {
    calls.push_back("OutlookImport");
    return outlookImportDialog ? outlookImportDialog(oids, saveTo, medium)
                               : CPhonebookView::RunOutlookImportDialog(oids, saveTo, medium);
  }
  int RunExportDialog(std::vector<CPhonebookItem*>* items) override {
    calls.push_back("Export");
    return exportDialog ? exportDialog(items) : CPhonebookView::RunExportDialog(items);
  }
  bool ChooseImportFile(platform::WString* path) override {
    *path = importFile;
    return !importFile.empty();
  }
};

// Slot 1: records what "Write SMS..." hands over.
class MessageProbe : public frametest::TestPage {
 public:
  MessageProbe() : frametest::TestPage(1) {
    MapCommand(cmd::kWriteSms, [this] {
      if (m_pServices) m_pServices->TakePendingRecipients(&taken);
      ++writes;
    });
  }
  CNameNumberArray taken;
  int writes = 0;
};

// Slot 2: records the numbers handed over to the dialer.
class DialerProbe : public frametest::TestPage, public IDialerHandOver {
 public:
  DialerProbe() : frametest::TestPage(2) {}
  void HandOverNumber(platform::WStringView number, platform::WStringView name) override {
    handedOver.push_back({platform::WString(number), platform::WString(name)});
  }
  std::vector<std::pair<platform::WString, platform::WString>> handedOver;
};

inline ScriptedPhonebookView* g_page = nullptr;
inline MessageProbe* g_messages = nullptr;
inline DialerProbe* g_dialer = nullptr;

struct EntrySpec {
  int32_t memory;
  int32_t location;
  const char16_t* name;
  const char16_t* number;
};

class PhonebookPage : public uitest::UiTest {
 protected:
  static constexpr const char16_t* kKey = u"SOFTWARE\\Kelto\\Kalumo";
  static constexpr const char16_t* kFile = u"\\My Documents\\Home.klf";

  void SetUp() override {
    uitest::UiTest::SetUp();
    InstallUiTextHooks(theTextStore);
    auto& reg = platform::Registry::Instance();
    (void)reg.DeleteKey(kKey);  // may be missing already
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
    CMainFrame::SetPageCreator(0, +[]() -> CPageView* { return g_page = new ScriptedPhonebookView(); });
    CMainFrame::SetPageCreator(1, +[]() -> CPageView* { return g_messages = new MessageProbe(); });
    CMainFrame::SetPageCreator(2, +[]() -> CPageView* { return g_dialer = new DialerProbe(); });
  }
  void TearDown() override {
    frame.reset();
    g_page = nullptr;
    g_messages = nullptr;
    g_dialer = nullptr;
    for (int i = 0; i < 5; ++i) CMainFrame::SetPageCreator(i, nullptr);
    uitest::UiTest::TearDown();
  }

  // Writes the data file with these entries, each as synchronised.
  static void WriteFile(const std::vector<EntrySpec>& entries, const char16_t* path = kFile) {
    CPhonebookDoc doc;
    for (const EntrySpec& e : entries) {
      CPhonebookEntryEx entry;
      entry.SetMemory(e.memory);
      entry.SetLocation(e.location);
      entry.SetName(e.name);
      if (e.number) entry.SetGeneralNumber(e.number);
      entry.m_nPreferredKind = NUMBER_GENERAL;
      if (CPhonebookItem* item = doc.AddEntry(entry)) item->SetFlag(ITEM_ADDED, 0);
    }
    ASSERT_TRUE(doc.SaveFile(path, false, u""));
  }

  // The frame on "Load0" with the data file open and a recording phone
  // whose profile the test shaped.
  void Start(std::function<void(PhoneProfile&)> shape = {}, bool open = true) {
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(kKey), u"TheLastFile", kFile), platform::RegResult::Ok);
    frame = std::make_unique<CMainFrame>();
    frame->SetCommandLineWord(u"Load0");
    manager = new frametest::TestManager;
    manager->profile.SimMemoryFirst = 1;
    manager->profile.SimMemoryLast = 10;
    manager->profile.PhoneMemoryFirst = 1;
    manager->profile.PhoneMemoryLast = 100;
    if (shape) shape(manager->profile);
    if (!open) {
      manager->loadResult = false;
      driver.Expect(ui::Step::ForMessage(65076).Answer(ui::IDOK));
      driver.Expect(ui::Step::ForDialog(ui::kOpenFileDialogId).Press(ui::IDCANCEL));
    }
    frame->GetPhoneLink()->AdoptManager(manager);
    ASSERT_TRUE(frame->LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle));
    frame->ShowWindow(ui::SW_SHOW);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }));
    ASSERT_TRUE(g_page);
    page = g_page;
    ASSERT_EQ(frame->IsDataFileOpen(), open);
  }
  void ShowList(int32_t listType) {
    page->m_mediaList.SetChosen(listType);
    page->OnSwitchFolders();
    page->RefreshView();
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
  void Select(std::vector<int> rows) {
    CPhonebookListCtrl& list = page->List();
    list.SetItemState(-1, 0, ui::LVIS_SELECTED);
    for (int row : rows) list.SetItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  }
  std::vector<platform::WString> Column(int column) {
    std::vector<platform::WString> out;
    for (int r = 0; r < page->List().GetItemCount(); ++r) out.push_back(page->List().GetItemText(r, column));
    return out;
  }
  CPhonebookItem* Find(int32_t memory, int32_t location) {
    for (CPhonebookItem* item : page->Document().AllItems())
      if (item->m_entry.GetMemory() == memory && item->m_entry.GetLocation() == location) return item;
    return nullptr;
  }

  std::unique_ptr<CMainFrame> frame;
  frametest::TestManager* manager = nullptr;
  ScriptedPhonebookView* page = nullptr;
};

}  // namespace pbtest
