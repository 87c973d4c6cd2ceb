/*
 * Gives frame tests a page and a connection manager whose answers they can set. The page's
 * overrides append a short word to its log and return a preset result, while the manager notes the
 * base paths it is asked to load or create. A test sets the public fields first, lets the frame
 * act, then checks the log for the calls, their order and the messages that arrived.
 */
#pragma once
// Small pages and a connection manager for the frame's tests: each page
// records the hooks the frame calls and answers as the test sets it.
#include <string>
#include <vector>

#include "app/shell/CMainFrame.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CConnectionManager.h"
#include "platform/ui/Dialog.h"
#include "tests/app/shell/FakePhone.h"

namespace frametest {

struct PageLog {
  std::vector<std::string> calls;
  std::vector<uint32_t> messages;
  // Compares whole entries, so a command logged together with its page is found as "ReceiveSms@2"
  // but not as "ReceiveSms".
  bool Has(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }
};

class TestPage : public CPageView {
 public:
  explicit TestPage(int index) : index_(index) {
    m_title = u"Page" + platform::Utf8ToUtf16(std::to_string(index));
    // msg is captured by value, so each of the three handlers logs its own number although they
    // share one body.
    for (uint32_t msg : {1037u, 1038u, 1039u})
      MapMessage(msg, [this, msg](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
        log.messages.push_back(msg);
        return 0;
      });
    MapCommand(cmd::kHasDataFile, [this] { log.calls.push_back("HasDataFile"); });
    // The page index is read when the command runs, not when it is mapped, so the entry tells
    // which page was current at that moment, or -1 without services.
    MapCommand(cmd::kReceiveSms, [this] { log.calls.push_back("ReceiveSms@" + std::to_string(current())); });
  }
  bool OpenDataFile(platform::WStringView) override { return Note("Open", openResult); }
  bool NewDataFile(platform::WStringView) override { return Note("New", newResult); }
  bool SaveDataFile(platform::WStringView) override { return Note("Save", saveResult); }
  bool QuerySaveDataFile(platform::WStringView) override { return Note("QuerySave", true); }
  void OnDataFileLoaded() override { log.calls.push_back("Loaded"); }
  void ClearList() override { log.calls.push_back("Clear"); }
  void ShowView(int show, bool) override {
    log.calls.push_back(show ? "Show" : "Hide");
    ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
    if (show) UpdateCommandBar();
  }
  void SaveViewSettings() override { log.calls.push_back("SaveView"); }
  int GetItemCount() override { return items; }
  bool IsBusy() override { return busy; }
  bool HandleExternalRequest() override { return takesRequest; }
  void DrawTitleBar(gdi::DC& dc, platform::WString&, const gdi::Brush& brush) override {
    DrawTitle(dc);
    DrawListTitle(dc, u"", brush);
  }
  void GetTitleText(platform::WString& out) override { out = u"All"; }
  ui::Dialog* CreateRecipientsDialog(CNameNumberArray*) override {
    log.calls.push_back("Recipients");
    // A new dialog on each call, and the page keeps no pointer to it, so it belongs to the caller.
    // Null stands for a page that offers no recipients.
    return offersRecipients ? new ui::Dialog(kRecipientsDialog) : nullptr;
  }

  PageLog log;
  // The defaults let every file operation succeed, so a test sets only the answer it wants to go
  // wrong.
  bool openResult = true, newResult = true, saveResult = true, busy = false, takesRequest = false;
  bool offersRecipients = false;
  static constexpr ui::DialogTemplate kRecipientsDialog{.id = 138, .caption = u"Recipients", .cx = 100, .cy = 80, .items = {}};
  int items = 0;

 private:
  // Logs before it answers, so a call that is set to fail still appears in the log.
  bool Note(const std::string& what, bool result) {
    log.calls.push_back(what);
    return result;
  }
  int current() const { return m_pServices ? m_pServices->m_nCurrentPage : -1; }
  [[maybe_unused]] int index_;
};

// The settings of every data file load or fail as the test says.
class TestManager : public CConnectionManager {
 public:
  PhoneProfile profile = DefaultPhoneProfile();
  RecordingPhone* phone = new RecordingPhone;
  bool loadResult = true, newResult = true;
  std::vector<std::u16string> loaded, created;
  // Deletes whatever phone points to at the end. A test that puts in another phone must delete the
  // first one itself.
  ~TestManager() override { delete phone; }
  int Load(const char16_t* base) override {
    // Recorded before the result is given, so failed attempts are listed as well.
    loaded.push_back(base);
    return loadResult;
  }
  int New(const char16_t* base) override {
    created.push_back(base);
    return newResult;
  }
  int Edit(int) override { return 1; }
  PhoneProfile* GetProfile() override { return &profile; }
  CPhoneInterface* GetPhoneInterface() override { return phone; }
  int Save() override { return 1; }
  int ShowAtCommandDialog() override { return 1; }
};

}  // namespace frametest
