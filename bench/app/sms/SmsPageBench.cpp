// The message page in the main frame: filling one folder with names
// looked up in a contact store of 2,000 contacts and sorting it by each
// column (1,000 and 10,000 messages from 500 numbers), deleting 1,000
// selected of 10,000 messages, deleting a folder of 1,000 into Deleted,
// and receiving 100 messages from the simulated phone paced at 115200 baud
// through the progress dialog, against the line time.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/CMainFrame.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneGlobals.h"
#include "app/shell/UiTextHooks.h"
#include "app/sms/CFolderDlg.h"
#include "app/sms/CSmsView.h"
#include "bench/support/BenchFrame.h"
#include "bench/support/BenchSetup.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Registry.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/SmsPdu.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char16_t kBase[] = u"\\My Documents\\Bench";

double Ms(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string Sender(int i) { return "+49170" + std::to_string(1000000 + i); }

void AddContacts(int count) {
  pim::ContactStore store;
  if (!store.Open()) return;
  for (int i = 0; i < count; ++i) {
    pim::ContactItem c;
    c.SetById(pim::prop::LastName, platform::FormatText(u"Name%d", i));
    c.SetById(pim::prop::FirstName, u"First");
    // Every other sender is a contact; the rest of the contacts are others.
    std::string number = i < 250 ? Sender(i * 2) : "+49151" + std::to_string(2000000 + i);
    c.SetById(pim::prop::MobileTelephoneNumber, platform::Utf8ToUtf16(number));
    store.CreateContact(c);
  }
}

void FillFolder(CSmsStore& store, int folder, int count) {
  for (int i = 0; i < count; ++i) {
    SmsRecord r{};
    std::snprintf(r.otherParty, sizeof r.otherParty, "%s", Sender(i % 500).c_str());
    r.textLength = std::snprintf(reinterpret_cast<char*>(r.text), kSmsTextMax, "Message %d with some text", (i * 7919) % count);
    r.timeStamp.year = 25;
    r.timeStamp.month = 1 + i % 12;
    r.timeStamp.day = 1 + i % 28;
    r.timeStamp.hour = i % 24;
    r.timeStamp.minute = i % 60;
    r.received = SMS_RECEIVED;
    r.messageClass = -1;
    auto* m = new CSmsMessage(r);
    m->m_nFolder = folder;
    store.Insert(m);
  }
}

size_t LineBytes(const phonesim::PhoneSim& sim) {
  return sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).size() +
         sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size();
}

}  // namespace

int main() {
  bench::Home home;
  if (!home.ok()) return 1;

  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.messageCapacity["SM"] = 100;
  for (int i = 1; i <= 100; ++i) {
    phonesim::MessageTime t{2024, 5, 1 + i % 28, i % 24, i % 60, 0, 4};
    std::u16string text = platform::Utf8ToUtf16("Nachricht " + std::to_string(i) + ": Treffen wir uns heute um acht?");
    state.AddMessage({"SM", i, i % 2, phonesim::ToHex(phonesim::BuildDeliver("+491710760000", Sender(i), text, t))});
  }
  phonesim::PhoneSim::Options options;
  options.baud = 115200;
  phonesim::PhoneSim sim(state, options);
  if (!bench::StartPhone(sim) || !bench::WriteCableSettings(kBase, sim)) return 1;
  bench::SetLastDataFile(platform::WString(kBase) + u".klf");
  auto& reg = platform::Registry::Instance();
  auto t = Clock::now();
  AddContacts(2000);
  std::printf("2000 contacts created: %.0f ms\n", Ms(t));

  ui::Application app;
  InstallUiTextHooks(theTextStore);
  ui::TestDriver driver;  // answers the questions the commands ask
  CMainFrame::SetPageCreator(CSmsView::kPageIndex, &CSmsView::CreatePage);
  CMainFrame frame;
  if (!bench::ShowFrame(app, driver, frame, u"Load1")) return 1;
  auto* page = dynamic_cast<CSmsView*>(frame.GetPage(CSmsView::kPageIndex));
  if (!page) return 1;
  CSmsStore& store = page->Store();

  double fill[2] = {0, 0};
  const int sizes[2] = {1000, 10000};
  for (int s = 0; s < 2; ++s) {
    int n = sizes[s];
    store.DeleteAll();
    FillFolder(store, SMS_FOLDER_INBOX, n);
    page->SetCurrentFolder(SMS_FOLDER_INBOX);
    frame.m_bContactsChanged = 1;  // the name cache starts empty
    t = Clock::now();
    page->RefreshView();
    fill[s] = Ms(t);
    std::printf("%5d messages from 500 numbers: fill with names %8.1f ms", n, fill[s]);
    for (int column = 0; column < 3; ++column) {
      t = Clock::now();
      page->List().OnColumnClick(column);
      double up = Ms(t);
      t = Clock::now();
      page->List().OnColumnClick(column);
      std::printf(", sort %d %.1f/%.1f ms", column, up, Ms(t));
    }
    std::printf("\n");
  }
  std::printf("fill 10000 / fill 1000 = %.1f (O(n log n): about 13; O(n^2): 100)\n", fill[1] / fill[0]);
  // The same without the contact look-up: what the list itself costs.
  (void)reg.SetDword(*reg.CreateKey(CMainFrame::kRegistryKey), u"FindNameInContacts", 0);  // a bench's set-up: a failure shows in its figures
  page->LoadSettings();
  double bare[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    store.DeleteAll();
    FillFolder(store, SMS_FOLDER_INBOX, sizes[s]);
    frame.m_bContactsChanged = 1;
    t = Clock::now();
    page->RefreshView();
    bare[s] = Ms(t);
  }
  std::printf("look-up off: fill 1000 %.1f ms, fill 10000 %.1f ms, ratio %.1f\n", bare[0], bare[1], bare[1] / bare[0]);
  (void)reg.SetDword(*reg.CreateKey(CMainFrame::kRegistryKey), u"FindNameInContacts", 1);  // a bench's set-up: a failure shows in its figures
  page->LoadSettings();
  store.DeleteAll();
  FillFolder(store, SMS_FOLDER_INBOX, 10000);
  page->RefreshView();

  // 1,000 selected of the 10,000 deleted (moved to Deleted, then saved).
  CSMSListCtrl& list = page->List();
  list.SetItemState(-1, 0, ui::LVIS_SELECTED);
  for (int row = 0; row < list.GetItemCount(); row += 10) list.SetItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(ui::Step::ForMessage(65048).Answer(ui::IDYES));
  t = Clock::now();
  frame.SendMessage(ui::WM_COMMAND, smscmd::kDelete, 0);
  std::printf("delete 1000 selected of 10000 (with the save): %.1f ms, %d rows left\n", Ms(t), list.GetItemCount());

  // A user folder of 1,000 deleted into Deleted through the Folders dialog.
  store.DeleteAll();
  int folder = page->Folders().CreateFolder(u"Bulk");
  FillFolder(store, folder, 1000);
  FillFolder(store, SMS_FOLDER_INBOX, 9000);
  double folderMs = 0;
  driver.Expect(ui::Step::ForMessage(65049).Answer(ui::IDYES));
  driver.Expect(ui::Step::ForDialog(CFolderDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = dynamic_cast<CFolderDlg&>(d);
    ui::TreeItem root = dlg.Tree().GetRootItem();
    for (ui::TreeItem i = dlg.Tree().GetChildItem(root); i; i = dlg.Tree().GetNextSiblingItem(i))
      if (static_cast<int>(dlg.Tree().GetItemData(i)) == folder) dlg.Tree().SelectItem(i);
    auto t0 = Clock::now();
    d.PressButton(CFolderDlg::kDelete);
    folderMs = Ms(t0);
    d.PressButton(ui::IDOK);
  }));
  frame.SendMessage(ui::WM_COMMAND, smscmd::kManageFolders, 0);
  size_t deleted = 0;
  for (const auto& m : store.Messages()) deleted += m->m_nFolder == SMS_FOLDER_DELETED;
  std::printf("delete a folder of 1000 into Deleted (10000 in the store, with the save): %.1f ms, %zu in Deleted\n",
              folderMs, deleted);

  // Receiving through the page's job and its progress dialog.
  store.DeleteAll();
  if (g_pProfile) g_pProfile->CombinedSMSStorage = 0;
  auto& key = reg;
  (void)key.SetDword(*key.CreateKey(CMainFrame::kRegistryKey), u"ReceiveMode", 1);  // a bench's set-up: a failure shows in its figures
  (void)key.SetDword(*key.CreateKey(CMainFrame::kRegistryKey), u"ReadAll", 1);  // a bench's set-up: a failure shows in its figures
  page->LoadSettings();
  // The link's set-up is not part of the reading.
  frame.GetPhoneLink()->Connect();
  sim.ClearTranscript();
  driver.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
  t = Clock::now();
  frame.SendMessage(ui::WM_COMMAND, smscmd::kReceive, 0);
  double elapsed = Ms(t) / 1000.0;
  size_t bytes = LineBytes(sim);
  double line = static_cast<double>(bytes) / 11520.0;
  std::printf("receive 100 messages at 115200 baud with the progress dialog: %zu filed, %.2f s, %zu bytes, "
              "line time %.2f s, ratio %.2f\n",
              store.Count(), elapsed, bytes, line, elapsed / line);
  frame.GetPhoneLink()->Disconnect();
  app.SetMainWindow(nullptr);
  frame.DestroyWindow();
  sim.Stop();
  return 0;
}
