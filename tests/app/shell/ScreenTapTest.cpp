// The whole program on its screen, driven only by taps where a user taps:
// the pages' bar buttons, the page switcher, and Write SMS sent by a tap on
// its Send button, with the input panel raised and lowered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "app/dialer/CDialerView.h"
#include "app/media/CFolderPageView.h"
#include "app/media/CLogoView.h"
#include "app/media/CRingtoneSendDlg.h"
#include "app/media/CRingtoneView.h"
#include "app/media/CSendLogoDlg.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/CPhonebookListCtrl.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/phonebook/CRecipientPickerDlg.h"
#include "app/phonebook/CRecipientsDlg.h"
#include "app/shell/CAboutDlg.h"
#include "app/shell/CFunctionList.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CQueryBar.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/HelpViewer.h"
#include "app/sms/CSenderDlg.h"
#include "phone/CCommSettingsDlg.h"
#include "app/sms/CSmsView.h"
#include "tests/app/shell/BarTaps.h"
#include "platform/core/Clock.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Registry.h"
#include "platform/pim/ContactStore.h"
#include "platform/melody/MelodyFiles.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/Resources.h"
#include "tests/app/media/LogoPageFixtures.h"
#include "tests/app/media/RingtoneFixtures.h"
#include "tests/app/sms/SmsPageFixture.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/ProgramPages.h"
#include "tests/support/SimulatedPhone.h"

using platform::WString;
using ui::Step;

namespace {

// Every dialog's controls lie in the part of the screen a tap reaches, with
// the input panel raised and lowered, and every dialog has its way out by
// tap: an OK or Cancel button in view, or the title bar's "ok".
TEST(DialogTemplates, EveryControlIsInViewAndEveryDialogCanBeLeftByTap) {
  uitest::App();
  std::vector<const ui::DialogTemplate*> all = ui::Resources::Dialogs();
  std::set<uint32_t> ids;
  for (const ui::DialogTemplate* t : all) ids.insert(t->id);
  // The dialogs of every page are among them.
  for (uint32_t id : {136u, 139u, 148u, 171u, 203u, 254u, 294u, 143u}) EXPECT_TRUE(ids.count(id)) << id;
  EXPECT_GE(all.size(), 40u);
  for (bool raised : {true, false}) {
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    ui::SipInfo sip;
    ASSERT_TRUE(ui::InputPanel::GetInfo(sip));
    // A dialog fills the work area; its client starts at the work area's top.
    ui::Rect view{0, 0, sip.visibleDesktop.Width(), sip.visibleDesktop.Height()};
    for (const ui::DialogTemplate* t : all) {
      SCOPED_TRACE("dialog " + std::to_string(t->id) + (raised ? " panel raised" : " panel lowered"));
      bool hasOk = false, wayOut = false;
      for (const ui::DialogItem& item : t->items) {
        if (item.cls == ui::ControlClass::SipPref) continue;
        bool shown = (item.style & ui::WS_VISIBLE) != 0;
        if (item.id == ui::IDOK && item.cls == ui::ControlClass::Button) hasOk = true;
        if (!shown) continue;
        // A combo's height in the template includes its drop-down list.
        int cy = item.cls == ui::ControlClass::ComboBox ? std::min<int>(item.cy, 13) : item.cy;
        ui::Rect r = ui::Dialog::MapTemplateRect(*t, {item.x, item.y, item.x + item.cx, item.y + cy});
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= view.right && r.bottom <= view.bottom)
            << "control " << item.id << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        if (item.cls == ui::ControlClass::Button && (item.id == ui::IDOK || item.id == ui::IDCANCEL)) wayOut = true;
      }
      // Without an OK button the title bar shows "ok".
      bool page = (t->style & ui::WS_CHILD) != 0;
      EXPECT_TRUE(page || wayOut || !hasOk);
    }
  }
  ui::InputPanel::Hide();
}

// Every drop list of every dialog opens inside the 240 x 320 screen, a long
// one cut to the room and scrolled, with its current item at the top, the
// middle or the end of 150, and with the input panel raised and lowered.
TEST(DialogTemplates, EveryDropListOpensInsideTheScreen) {
  uitest::App();
  // The phone-access library's dialogs (Communication Settings) come with it.
  static platform::DynamicLibrary phoneAccess;
  ASSERT_TRUE(phoneAccess.Open(platform::ModulePath("Dorsan"))) << phoneAccess.Error();
  ui::TestDriver driver;
  const ui::DialogTemplate host{1, u"Host", 160, 200, u"Tahoma", 8, ui::WS_POPUP | ui::WS_CAPTION, {}};
  const ui::Rect screen{0, 0, 240, 320};
  int lists = 0;
  for (bool raised : {true, false}) {
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    for (const ui::DialogTemplate* t : ui::Resources::Dialogs()) {
      // A page of a sheet shows inside a top-level window.
      bool child = (t->style & ui::WS_CHILD) != 0;
      ui::Dialog top(host);
      ui::Dialog dialog(*t);
      if (child) ASSERT_TRUE(top.CreateModeless(nullptr));
      ASSERT_TRUE(dialog.CreateModeless(child ? &top : nullptr)) << t->id;
      dialog.ShowWindow(ui::SW_SHOW);
      if (child) top.ShowWindow(ui::SW_SHOW);
      for (const ui::DialogItem& item : t->items) {
        if (item.cls != ui::ControlClass::ComboBox || !(item.style & ui::WS_VISIBLE)) continue;
        auto* combo = dialog.GetDlgItemAs<ui::ComboBox>(item.id);
        if (!combo || !combo->IsWindowVisible()) continue;
        ++lists;
        combo->ResetContent();
        for (int i = 0; i < 150; ++i) combo->AddString(platform::FormatText(u"Item %03d", i));
        for (int current : {0, 75, 149}) {
          SCOPED_TRACE("dialog " + std::to_string(t->id) + " list " + std::to_string(item.id) + " item " +
                       std::to_string(current) + (raised ? " panel raised" : " panel lowered"));
          combo->SetCurSel(current);
          combo->ShowDropDown(true);
          driver.Pump();
          ui::Rect r = combo->GetDroppedControlRect();
          EXPECT_FALSE(r.IsEmpty());
          EXPECT_TRUE(r.left >= screen.left && r.top >= screen.top && r.right <= screen.right && r.bottom <= screen.bottom)
              << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
          // Snapshots of the two longest lists the program fills, the phone models and the countries.
          if (current == 149 && !raised &&
              ((t->id == CCommSettingsDlg::kDialogId && item.id == CCommSettingsDlg::kModelId) ||
               (t->id == CSendLogoDlg::kDialogId && item.id == CSendLogoDlg::kCountryList)))
            EXPECT_TRUE(driver.SavePng(child ? top : dialog,
                                       ui::TestDriver::ArtifactPath("drop_list_" + std::to_string(t->id))));
          combo->ShowDropDown(false);
          driver.Pump();
        }
      }
      dialog.DestroyWindow();
      if (child) top.DestroyWindow();
    }
  }
  EXPECT_GE(lists, 2 * 25);
  ui::InputPanel::Hide();
}

class ScreenTap : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::Clock::SetScale(0.2);
    sim = testsupport::StartExamplePhone();
    ASSERT_TRUE(sim);
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, u"\\My Documents\\Phone"));
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Phone.klf"), platform::RegResult::Ok);
    {
      CPhonebookDoc doc;  // an unprotected data file
      ASSERT_TRUE(doc.NewDataFile(u"\\My Documents\\Phone.klf", u""));
      if (FillDataFile(doc)) {
        ASSERT_TRUE(doc.SaveDataFile(u"\\My Documents\\Phone.klf"));
      }
    }
    BeforeStart();
    testsupport::RegisterProgramPages();
    app = std::make_unique<CKalumoApp>();
    app->SetCommandLine({u"Load0"});
    ASSERT_TRUE(app->InitInstance());
    frame = app->Frame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  }
  void TearDown() override {
    if (frame && frame->IsAlive()) testsupport::ExitProgram(driver, *app, frame);
    testsupport::UnregisterProgramPages();
    if (sim) sim->Stop();
    uitest::UiTest::TearDown();
  }
  // Entries for the data file before the program opens it; true when any.
  virtual bool FillDataFile(CPhonebookDoc&) { return false; }
  virtual void BeforeStart() {}
  // The centre of a window in screen coordinates.
  static ui::Point OnScreen(ui::Window& w) { return w.ClientToScreen(w.GetClientRect().Center()); }
  void Snapshot(ui::Window& w, const std::string& name) {
    EXPECT_TRUE(driver.SavePng(w, ui::TestDriver::ArtifactPath(name)));
  }
  // From a page with a title bar: its title opens the page switcher, whose
  // row index is the page.
  void TapToPage(int index, const std::string& snapshot = "") {
    CPageView* page = frame->GetCurrentPage();
    CQueryBar& title = frame->TitleBar();
    driver.TapScreen(title, title.ClientToScreen(page->m_titleButton.Center()));
    CFunctionList& list = *frame->GetFunctionList();
    ASSERT_TRUE(driver.RunUntil([&] { return list.IsWindowVisible(); }));
    if (!snapshot.empty()) Snapshot(*frame, snapshot);
    ui::Rect r = list.GetItemRect(index, ui::LVIR_BOUNDS);
    ASSERT_FALSE(r.IsEmpty());
    // All rows show whole, with no scroll bars, and a tap lands on its row.
    EXPECT_EQ(list.GetTopIndex(), 0);
    ui::Rect last = list.GetItemRect(4, ui::LVIR_BOUNDS);
    EXPECT_TRUE(list.GetClientRect().Contains(last.right - 1, last.bottom - 1));
    driver.TapScreen(list, list.ClientToScreen(r.Center()));
    ASSERT_TRUE(driver.RunUntil([&] { return frame->m_nCurrentPage == index; }));
    // The message page reads its messages when it is first shown.
    if (auto* messages = dynamic_cast<CSmsView*>(frame->GetCurrentPage()))
      ASSERT_TRUE(driver.RunUntil([&] { return !messages->IsStoreReadPending(); }, 60000));
  }
  // Taps the bar button that sends command.
  void TapBarButton(uint32_t command) {
    CCeCommandBar2& bar = frame->CommandBar();
    int index = bar.CommandToIndex(command);
    ASSERT_GE(index, 0) << "no bar button for " << command;
    driver.TapScreen(bar, bar.ClientToScreen(bar.GetItemRect(index).Center()));
  }

  // Opens the bar's menu that holds command by a tap and chooses it there.
  void TapMenuCommand(uint32_t command) { shelltest::TapMenuCommand(driver, *frame, command); }

  // Opens the message page on a received message from +4930123456, by taps.
  void OpenAMessageFromACaller() {
    TapToPage(CSmsView::kPageIndex);
    if (HasFatalFailure()) return;
    auto* messages = dynamic_cast<CSmsView*>(frame->GetCurrentPage());
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(smstest::Received(messages->Store(), SMS_FOLDER_INBOX, u"+4930123456", u"Call me",
                                  smstest::Stamp(2026, 5, 4, 9, 30)));
    messages->SetCurrentFolder(SMS_FOLDER_INBOX);
    messages->RefreshView();
    ASSERT_EQ(messages->List().GetItemCount(), 1);
    driver.TapListItem(messages->List(), 0);
  }
  // SMS > Dialer by taps; the dialer page once it is in front.
  CDialerView* DialFromTheMessage() {
    TapMenuCommand(smscmd::kDialer);
    if (HasFatalFailure()) return nullptr;
    if (!driver.RunUntil([&] { return frame->m_nCurrentPage == CDialerView::kPageIndex; })) return nullptr;
    return dynamic_cast<CDialerView*>(frame->GetCurrentPage());
  }
  void TapDialerEnd(CDialerView& dialer) {
    gdi::Rect end;
    ASSERT_TRUE(dialer.m_panel.m_skin.GetButtonRect(DC_END, &end));
    driver.TapScreen(dialer.m_panel, dialer.m_panel.ClientToScreen(ui::Point{(end.left + end.right) / 2,
                                                                           (end.top + end.bottom) / 2}));
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
  std::unique_ptr<CKalumoApp> app;
  CMainFrame* frame = nullptr;
};

TEST_F(ScreenTap, WriteSmsFromThePhonebookBarIsSentByATapOnSend) {
  ASSERT_EQ(frame->m_nCurrentPage, CPhonebookView::kPageIndex);
  Snapshot(*frame, "screen_phonebook");
  // The empty list's columns stay inside its frame: no scroll bar under them.
  CPhonebookListCtrl& list = static_cast<CPhonebookView*>(frame->GetCurrentPage())->List();
  ASSERT_EQ(list.GetItemCount(), 0);
  int columns = 0;
  for (int c = 0; c < list.GetColumnCount(); ++c) columns += list.GetColumnWidth(c);
  EXPECT_LT(columns, list.GetClientRect().Width());
  const size_t before = sim->SentMessages().size();
  driver.Expect(Step::ForMessage(65124).Answer(ui::IDOK));
  bool shown = false;
  driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& d) {
    shown = true;
    auto& s = static_cast<CSenderDlg&>(d);
    driver.Tap(*s.RecipientsCombo(), s.RecipientsCombo()->GetClientRect().Center());
    driver.SetText(*s.RecipientsCombo(), u"+491701234567");
    driver.Tap(s.Editor(), s.Editor().GetClientRect().Center());
    driver.Type(s.Editor(), u"See you at noon");
    EXPECT_TRUE(ui::InputPanel::IsShown());
    Snapshot(d, "screen_write_sms_panel_raised");
    ui::InputPanel::Hide();
    Snapshot(d, "screen_write_sms_panel_lowered");
    ui::InputPanel::Show();
    // Every button is where a tap reaches it, with the panel up.
    ui::SipInfo sip;
    ASSERT_TRUE(ui::InputPanel::GetInfo(sip));
    for (uint32_t id : {CSenderDlg::kSendButton, CSenderDlg::kSaveButton, uint32_t{ui::IDCANCEL}}) {
      ui::Window* b = d.GetDlgItem(id);
      ASSERT_TRUE(b);
      EXPECT_TRUE(sip.visibleDesktop.Contains(OnScreen(*b))) << id;
    }
    // No title-bar "ok" that would do nothing.
    EXPECT_EQ(driver.OkButtonOf(d), ui::Rect{});
    driver.TapScreen(d, OnScreen(*d.GetDlgItem(CSenderDlg::kSendButton)));
  }));
  TapBarButton(CPhonebookView::kWriteSms);
  EXPECT_TRUE(driver.RunUntil([&] { return shown && sim->SentMessages().size() > before; }, 60000));
  EXPECT_EQ(sim->SentMessages().size(), before + 1);
}

// Two phone entries in the data file.
class ScreenTapWithEntries : public ScreenTap {
 protected:
  bool FillDataFile(CPhonebookDoc& doc) override {
    int location = 1;
    for (auto [name, number] : {std::pair{u"Anna", u"+491701111"}, std::pair{u"Bert", u"+491702222"}}) {
      CPhonebookEntryEx e;
      e.SetMemory(MEMORY_PHONE);
      e.SetLocation(location++);
      e.SetName(name);
      e.SetMobileNumber(number);
      e.m_nPreferredKind = NUMBER_MOBILE;
      if (!doc.AddEntry(e)) return false;
    }
    return true;
  }
  // The number's semi-octets, as a PDU carries an address.
  static std::string SemiOctets(std::string digits) {
    if (digits.size() % 2) digits += 'F';
    for (size_t i = 0; i + 1 < digits.size(); i += 2) std::swap(digits[i], digits[i + 1]);
    return digits;
  }
};

// Two rows chosen by a drag, Write SMS from the bar: both are the
// recipients, and a tap on Send gives the phone one message for each.
TEST_F(ScreenTapWithEntries, WriteSmsToTwoSelectedEntriesSendsBoth) {
  auto* page = dynamic_cast<CPhonebookView*>(frame->GetCurrentPage());
  ASSERT_NE(page, nullptr);
  CPhonebookListCtrl& list = page->List();
  ASSERT_TRUE(driver.RunUntil([&] { return list.GetItemCount() == 2; }, 20000));
  // Along the names: a tap on a number opens that entry's number choice.
  auto onName = [&](int row) { return ui::Point{12, list.GetItemRect(row, ui::LVIR_BOUNDS).Center().y}; };
  driver.Drag(list, onName(0), onName(1));
  driver.Pump();
  ASSERT_EQ(list.GetSelectedCount(), 2);
  Snapshot(*frame, "screen_phonebook_two_selected");
  const size_t before = sim->SentMessages().size();
  driver.Expect(Step::ForMessage(65124).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& s = static_cast<CSenderDlg&>(d);
    ASSERT_EQ(s.m_recipients.GetSize(), 2);
    EXPECT_EQ(s.m_recipients[0].number, u"+491701111");
    EXPECT_EQ(s.m_recipients[1].number, u"+491702222");
    driver.Tap(s.Editor(), s.Editor().GetClientRect().Center());
    driver.Type(s.Editor(), u"Meeting moved to three");
    Snapshot(d, "screen_write_sms_two_recipients");
    driver.TapScreen(d, OnScreen(*d.GetDlgItem(CSenderDlg::kSendButton)));
  }));
  TapBarButton(CPhonebookView::kWriteSms);
  ASSERT_TRUE(driver.RunUntil([&] { return sim->SentMessages().size() >= before + 2; }, 60000));
  auto sent = sim->SentMessages();
  ASSERT_EQ(sent.size(), before + 2);
  std::string pdus = sent[before].pdu + "|" + sent[before + 1].pdu;
  for (const char* number : {"491701111", "491702222"})
    EXPECT_NE(pdus.find(SemiOctets(number)), std::string::npos) << number << " in " << pdus;
}

// Phonebook > Export to Outlook: the picker is titled for the export, a tap
// on Select All shows every row's mark, and OK exports both entries.
TEST_F(ScreenTapWithEntries, ExportToOutlookPickerIsTitledForItAndShowsItsMarks) {
  auto* page = dynamic_cast<CPhonebookView*>(frame->GetCurrentPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(driver.RunUntil([&] { return page->List().GetItemCount() == 2; }, 20000));
  bool shown = false;
  driver.Expect(Step::ForDialog(CRecipientsDlg::kDialogId).Then([&](ui::Dialog& d) {
    shown = true;
    EXPECT_EQ(d.GetWindowText(), u"Export to Outlook");
    auto* list = d.GetDlgItemAs<ui::ListControl>(CRecipientsDlg::kPhonebookList);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(driver.RunUntil([&] { return list->GetItemCount() == 2; }, 20000));
    // The mark at the left of each row, on the screen.
    auto mark = [&](int row) {
      ui::Rect r = list->ClientToScreen(list->GetItemRect(row, ui::LVIR_BOUNDS));
      return ui::Rect{r.left + 1, r.top + 1, r.left + 16, r.bottom - 1};
    };
    gdi::Bitmap before = uitest::PictureOf(driver, d, "screen_export_picker");
    driver.TapScreen(d, OnScreen(*d.GetDlgItem(CRecipientsDlg::kSelectAll)));
    driver.Pump();
    EXPECT_EQ(d.IsDlgButtonChecked(CRecipientsDlg::kSelectAll), 1);
    ui::InputPanel::Show();
    Snapshot(d, "screen_export_picker_all_panel_raised");
    ui::InputPanel::Hide();
    gdi::Bitmap after = uitest::PictureOf(driver, d, "screen_export_picker_all_panel_lowered");
    ASSERT_FALSE(before.IsEmpty() || after.IsEmpty());
    for (int row = 0; row < 2; ++row) {
      ui::Rect r = mark(row);
      int changed = 0;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) changed += before.GetPixel(x, y) != after.GetPixel(x, y);
      EXPECT_GT(changed, 8) << "row " << row << "'s mark";
    }
    driver.TapScreen(d, OnScreen(*d.GetDlgItem(ui::IDOK)));
  }));
  TapMenuCommand(CPhonebookView::kExportOutlook);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(shown);
  pim::ContactStore store;
  ASSERT_TRUE(store.Open());
  EXPECT_EQ(store.RecordOids().size(), 2u);
}

// "To..." of the ring-tone and logo send dialogs opens the program's own
// picker, the phonebook's Recipients dialog: both entries ticked by taps,
// Add, OK, and the phone gets the melody or picture for each of them.
class ScreenTapSendTo : public ScreenTapWithEntries {
 protected:
  void BeforeStart() override {
    ASSERT_TRUE(WriteMelodyFile(u"\\My Documents\\Tune.mid", ringtonetest::Midi("Tune:d=4,o=5,b=120:c,e,g")));
    ASSERT_TRUE(logopagetest::WritePicture(u"\\My Documents\\Group.bmp", 72, 14, [](int x, int y) { return x < y * 4; }));
  }
  // In the Recipients dialog: both phonebook rows ticked, added, OK.
  void PickBothEntries(ui::Dialog& d) {
    auto* list = d.GetDlgItemAs<ui::ListControl>(CRecipientsDlg::kPhonebookList);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(driver.RunUntil([&] { return list->GetItemCount() == 2; }, 20000));
    for (int row = 0; row < 2; ++row) {
      ui::Rect r = list->GetItemRect(row, ui::LVIR_BOUNDS);
      driver.Tap(*list, {r.left + 5, r.top + r.Height() / 2});  // the row's check mark
    }
    driver.TapScreen(d, OnScreen(*d.GetDlgItem(CRecipientsDlg::kAdd)));
    auto* chosen = d.GetDlgItemAs<ui::ListControl>(CRecipientsDlg::kChosenList);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetItemCount(), 2);
    Snapshot(d, "screen_recipients_picked");
    driver.TapScreen(d, OnScreen(*d.GetDlgItem(ui::IDOK)));
  }
  // On a page with a file list: the first file sent by "Send..." to the
  // recipients "To..." picks.
  void SendFirstFileToBoth(CStylusListCtrl& files, uint32_t sendDialog, const std::string& name) {
    ASSERT_TRUE(driver.RunUntil([&] { return files.GetItemCount() >= 1; }, 20000));
    driver.TapListItem(files, 0);
    const size_t before = sim->SentMessages().size();
    bool prompt = frame->GetPhoneLink()->HasCapability(1) != 0;
    driver.Expect(Step::ForDialog(sendDialog).Then([&](ui::Dialog& d) {
      driver.Expect(Step::ForDialog(CRecipientsDlg::kDialogId).Then([&](ui::Dialog& picker) { PickBothEntries(picker); }));
      driver.TapScreen(d, OnScreen(*d.GetDlgItem(CSendLogoDlg::kTo)));
      ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == (prompt ? 1u : 0u); }, 20000));
      WString to = d.GetDlgItemAs<ui::ComboBox>(CSendLogoDlg::kRecipients)->GetWindowText();
      EXPECT_NE(to.find(u"Anna"), WString::npos) << platform::Utf16ToUtf8(to);
      Snapshot(d, "screen_" + name + "_send_to_picked");
      driver.TapScreen(d, OnScreen(*d.GetDlgItem(ui::IDOK)));
    }));
    if (prompt) driver.Expect(Step::ForMessage(65124).Answer(ui::IDOK));
    TapBarButton(CFolderPageView::kSendTo);
    ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0 && sim->SentMessages().size() >= before + 2; },
                                60000));
    auto sent = sim->SentMessages();
    std::string pdus;
    for (size_t i = before; i < sent.size(); ++i) pdus += sent[i].pdu + "|";
    for (const char* number : {"491701111", "491702222"})
      EXPECT_NE(pdus.find(SemiOctets(number)), std::string::npos) << number << " in " << pdus;
  }
};

TEST_F(ScreenTapSendTo, RingToneAndLogoGoToWhomThePickerGives) {
  TapToPage(4);
  if (HasFatalFailure()) return;
  auto* tones = dynamic_cast<CRingtoneView*>(frame->GetCurrentPage());
  ASSERT_NE(tones, nullptr);
  SendFirstFileToBoth(tones->m_fileList, CRingtoneSendDlg::kDialogId, "ringtone");
  if (HasFatalFailure()) return;
  TapToPage(3);
  if (HasFatalFailure()) return;
  auto* logos = dynamic_cast<CLogoView*>(frame->GetCurrentPage());
  ASSERT_NE(logos, nullptr);
  SendFirstFileToBoth(logos->m_fileList, CSendLogoDlg::kDialogId, "logo");
}

// SMS > Dialer on a received message: the dialer page shows and makes the
// call under the sender's name, logs it, and a tap on End ends it.
TEST_F(ScreenTap, DialerFromAMessageCallsThroughTheDialerPage) {
  OpenAMessageFromACaller();
  if (HasFatalFailure()) return;
  sim->ClearTranscript();
  sim->SetDialAnswer(phonesim::DialAnswer::OnConnect);
  CDialerView* dialer = DialFromTheMessage();
  ASSERT_NE(dialer, nullptr);
  CDialerLine& line = dialer->m_line;
  ASSERT_TRUE(driver.RunUntil([&] { return line.GetState() == DS_CALLING; }, 60000));
  // The dial runs beside the window, which goes on answering meanwhile.
  EXPECT_TRUE(driver.RunUntil(
      [&] { return sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "ATD+4930123456;", 0); }, 60000));
  const auto* dialled = line.CallLog().GetList(CALL_DIALLED);
  ASSERT_TRUE(driver.RunUntil([&] { return dialled->size() == 1u; }, 60000));
  driver.Pump();
  Snapshot(*frame, "screen_dialer_from_message");
  EXPECT_EQ(dialled->front().number, u"+4930123456");
  TapDialerEnd(*dialer);
  EXPECT_TRUE(driver.RunUntil([&] { return line.GetState() == DS_IDLE; }, 20000));
}

// SMS > Dialer with a phone that holds its answer to the dial: the dialer
// page is drawn, "Calling" with the number, while the phone has not yet
// answered, and End ends it at once.
TEST_F(ScreenTap, TheDialerFromAMessageIsDrawnBeforeThePhoneAnswers) {
  OpenAMessageFromACaller();
  if (HasFatalFailure()) return;
  sim->ClearTranscript();
  sim->AddFault({phonesim::FaultKind::Silence, "D", 0, 1});
  platform::Clock::SetTimeoutScale(20.0);
  CDialerView* dialer = DialFromTheMessage();
  ASSERT_NE(dialer, nullptr);
  CDialerLine& line = dialer->m_line;
  EXPECT_TRUE(driver.RunUntil(
      [&] { return sim->GetTranscript().WaitFor(phonesim::Direction::ToPhone, "ATD+4930123456;", 0); }, 60000));
  driver.Pump();
  EXPECT_EQ(line.GetState(), DS_CALLING);
  EXPECT_TRUE(line.IsPhoneWorkBusy()) << "the phone has not answered the dial";
  EXPECT_FALSE(line.IsConnecting()) << "the dial went out on a link that is up";
  for (bool raised : {true, false}) {
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.Pump();
    const std::string name = raised ? "screen_dialer_from_message_calling_panel_raised" : "screen_dialer_from_message_calling";
    gdi::Bitmap picture = uitest::PictureOf(driver, *frame, name);
    ASSERT_GT(picture.Width(), 0);
    // The skin is drawn, not a white sheet.
    EXPECT_GT(uitest::PixelsUnlike(picture, ui::Rect{0, 60, 240, 300}, gdi::Rgb(255, 255, 255)), 5000) << name;
    // The display is up to date: drawn afresh it shows the same.
    dialer->m_panel.m_infoPanel.Invalidate(false);
    driver.Pump();
    gdi::Bitmap fresh = uitest::PictureOf(driver, *frame, name + "_drawn_again");
    ASSERT_EQ(fresh.Width(), picture.Width());
    int changed = 0;
    for (int y = 0; y < std::min(picture.Height(), fresh.Height()); ++y)
      for (int x = 0; x < picture.Width(); ++x) changed += picture.GetPixel(x, y) != fresh.GetPixel(x, y);
    EXPECT_EQ(changed, 0) << name;
  }
  TapDialerEnd(*dialer);
  driver.Pump();
  EXPECT_EQ(line.GetState(), DS_IDLE);
  EXPECT_TRUE(driver.RunUntil([&] { return !line.IsPhoneWorkBusy(); }, 60000));
  platform::Clock::SetTimeoutScale(1.0);
}

// Help > Help while the desktop's viewer takes its time: the window is
// drawn and answers taps meanwhile, and the box comes once the viewer gave up.
TEST_F(ScreenTap, HelpLeavesTheWindowAnsweringWhileTheViewerWorks) {
  namespace fs = std::filesystem;
  const fs::path root = testsupport::MakeTempDir("slow_viewer");
  const fs::path release = root / "release";
  // Gives up once released (or after a minute), as xdg-open does without a viewer.
  std::ofstream(root / "xdg-open") << "#!/bin/sh\nn=0\nwhile [ ! -e '" << release.string()
                                   << "' ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\nexit 3\n";
  fs::permissions(root / "xdg-open", fs::perms::owner_all);
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  struct Restore {
    std::string path;
    ~Restore() { setenv("PATH", path.c_str(), 1); }
  } restore{path};
  setenv("PATH", (root.string() + ":" + path).c_str(), 1);
  driver.Expect(Step::ForMessage(kTextNoHelpViewer).Snapshot("screen_help_slow_viewer").Answer(ui::IDOK));
  TapMenuCommand(cmd::kHelp);
  driver.Pump();
  EXPECT_EQ(driver.PendingSteps(), 1u) << "the box waits for the viewer";
  Snapshot(*frame, "screen_help_viewer_working");
  // The window answers: the page switcher opens and closes by taps.
  TapToPage(CSmsView::kPageIndex);
  EXPECT_EQ(driver.PendingSteps(), 1u);
  std::ofstream(release) << "go";
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
}

// Help > Help hands the help page to the desktop's viewer (here a stand-in
// xdg-open on PATH that notes what it was asked to open). With no viewer on
// PATH, or one that finds no program for the page, the user is told so, with
// the page's path. Help > About shows the program's version.
TEST_F(ScreenTap, HelpOpensThePageOrSaysWhereItIsAndAboutShowsTheVersion) {
  namespace fs = std::filesystem;
  ASSERT_EQ(frame->m_nCurrentPage, CPhonebookView::kPageIndex);
  const fs::path root = testsupport::MakeTempDir("viewers");
  const fs::path asked = root / "asked", opens = root / "opens", fails = root / "fails", none = root / "none";
  for (const fs::path& dir : {opens, fails, none}) fs::create_directories(dir);
  auto viewer = [](const fs::path& dir, const std::string& body) {
    std::ofstream(dir / "xdg-open") << "#!/bin/sh\n" << body << "\n";
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  };
  viewer(opens, "printf '%s\\n' \"$@\" >> '" + asked.string() + "'");
  viewer(fails, "exit 3");  // xdg-open's "no method available"
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  struct Restore {
    std::string path;
    ~Restore() { setenv("PATH", path.c_str(), 1); }
  } restore{path};

  setenv("PATH", (opens.string() + ":" + path).c_str(), 1);
  TapMenuCommand(cmd::kHelp);
  const std::string page = "file://" + ProgramHelpFile() + "#Main_Contents\n";
  EXPECT_TRUE(testsupport::WaitUntil([&] {
    auto bytes = fs::exists(asked) ? testsupport::ReadFileBytes(asked) : std::vector<uint8_t>();
    return std::string(bytes.begin(), bytes.end()) == page;
  }));
  const WString hostPath = platform::Utf8ToUtf16(ProgramHelpFile());
  for (const fs::path& dir : {none, fails}) {
    SCOPED_TRACE(dir.filename().string());
    setenv("PATH", dir.c_str(), 1);
    driver.ClearLog();
    driver.Expect(Step::ForMessage(kTextNoHelpViewer).Snapshot("screen_help_" + dir.filename().string()).Answer(ui::IDOK));
    TapMenuCommand(cmd::kHelp);
    ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 30000));
    auto told = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find(hostPath), WString::npos) << platform::Utf16ToUtf8(told[0].text);
  }
  setenv("PATH", path.c_str(), 1);

  driver.Expect(Step::ForDialog(CAboutDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(CAboutDlg::kVersionId), u"Kalumo Pro Version " + platform::Utf8ToUtf16(KALUMO_VERSION));
    ui::InputPanel::Show();
    Snapshot(d, "screen_about_panel_raised");
    ui::InputPanel::Hide();
    Snapshot(d, "screen_about_panel_lowered");
    driver.TapScreen(d, OnScreen(*d.GetDlgItem(ui::IDOK)));
  }));
  TapMenuCommand(cmd::kAbout);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

TEST_F(ScreenTap, EveryPageIsReachedByTapsAndHasItsBarButtons) {
  struct PageCase {
    int index;
    const char* name;
    std::vector<std::pair<uint32_t, const char16_t*>> buttons;  // command, tip
    int pictures;  // in the page's bitmap
  };
  const std::vector<PageCase> pages = {
      {1, "sms", {{smscmd::kReceive, u"Receive SMS"}, {smscmd::kSend, u"Send SMS"}, {smscmd::kWrite, u"Write SMS"}}, 3},
      {2, "dialer",
       {{cmd::kDispPB, u"Phonebook"}, {cmd::kDispSMS, u"SMS"}, {cmd::kDispLOGO, u"Logo"}, {cmd::kDispRT, u"Ringtone"}}, 4},
      {3, "logo", {{CFolderPageView::kSendTo, u"Send..."}}, 5},
      {4, "ringtone", {{CFolderPageView::kSendTo, u"Send..."}}, 5},
      {0, "phonebook",
       {{CPhonebookView::kSyncPhone, u"Sync. with Phone"},
        {CPhonebookView::kSyncOutlook, u"Sync. with Outlook"},
        {CPhonebookView::kWriteSms, u"Write SMS"}}, 3},
  };
  for (const PageCase& c : pages) {
    SCOPED_TRACE(c.name);
    int from = frame->m_nCurrentPage;
    if (from == CDialerView::kPageIndex) {
      // The dialer has no title bar: its bar's buttons switch pages.
      const uint32_t switches[] = {cmd::kDispPB, cmd::kDispSMS, 0, cmd::kDispLOGO, cmd::kDispRT};
      TapBarButton(switches[c.index]);
    } else {
      TapToPage(c.index, std::string("screen_function_list_on_") + std::to_string(from));
      if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(driver.RunUntil([&] { return frame->m_nCurrentPage == c.index; })) << "from " << from;
    driver.Pump();
    Snapshot(*frame, std::string("screen_page_") + c.name);
    CCeCommandBar2& bar = frame->CommandBar();
    // The pictures are the page's own, none left behind by the page before.
    EXPECT_EQ(bar.GetImageCount(), c.pictures);
    // Each menu opens whole on the screen, above the bar.
    for (int i = 0; i < bar.GetButtonCount(); ++i) {
      ui::TBBUTTON b;
      ASSERT_TRUE(bar.GetButton(i, &b));
      if (!(b.fsStyle & ui::TBSTYLE_DROPDOWN) || !b.menu) continue;
      driver.ClearLog();
      driver.Expect(Step::ForMenu());
      ui::Rect button = bar.ClientToScreen(bar.GetItemRect(i));
      driver.TapScreen(bar, button.Center());
      auto shown = driver.LogOf(ui::TestDriver::Event::Kind::Menu);
      ASSERT_EQ(shown.size(), 1u) << "menu " << i;
      const ui::Rect& place = shown[0].place;
      EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= 240 && place.bottom <= button.top)
          << "menu " << i << " at " << place.left << "," << place.top << "-" << place.right << "," << place.bottom;
    }
    for (const auto& [command, tip] : c.buttons) {
      int at = bar.CommandToIndex(command);
      ASSERT_GE(at, 0) << command;
      EXPECT_EQ(bar.GetToolTip(at), tip);
      ui::TBBUTTON b;
      ASSERT_TRUE(bar.GetButton(at, &b));
      EXPECT_GE(b.iBitmap, 0);
      // The whole button is on the screen.
      ui::Rect place = bar.GetItemRect(at);
      EXPECT_LE(bar.ClientToScreen(place.BottomRight()).x, 240);
      // Its tip shows while the stylus rests on it, over it inside the
      // screen, and goes with the stylus lifted off the button (which then
      // does nothing); the mouse hovering shows it too.
      ui::Rect button = bar.ClientToScreen(place);
      EXPECT_EQ(bar.GetShownToolTip(), u"");
      driver.PressScreen(bar, button.Center());
      ASSERT_TRUE(driver.RunUntil([&] { return !bar.GetShownToolTip().empty(); })) << command;
      ui::Rect tipPlace;
      EXPECT_EQ(bar.GetShownToolTip(&tipPlace), tip);
      EXPECT_TRUE(tipPlace.left >= 0 && tipPlace.top >= 0 && tipPlace.right <= 240 && tipPlace.bottom <= button.top)
          << tipPlace.left << "," << tipPlace.top << "-" << tipPlace.right << "," << tipPlace.bottom;
      if (command == c.buttons.front().first) Snapshot(*frame, std::string("screen_tip_") + c.name);
      driver.ReleaseScreen(bar, {button.Center().x, button.top - 40});
      driver.Pump();
      EXPECT_EQ(bar.GetShownToolTip(), u"");
      EXPECT_EQ(frame->m_nCurrentPage, c.index);
      driver.HoverScreen(bar, button.Center());
      const WString wanted = tip;
      ASSERT_TRUE(driver.RunUntil([&] { return bar.GetShownToolTip() == wanted; })) << command;
      driver.LeaveScreen(bar, button.Center());
      EXPECT_EQ(bar.GetShownToolTip(), u"");
    }
  }
}

}  // namespace

