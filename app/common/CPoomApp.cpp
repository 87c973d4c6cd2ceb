/*
 * Logs on to the contact store at the first GetInstance and keeps the one application object from
 * then on. A failed log-on keeps no object: it records the result, the note and the reason in
 * statics that outlive the attempt, shows a message, and leaves the next call to try again. A
 * later success clears those statics.
 */
#include "app/common/CPoomApp.h"

#include "app/common/COutlookContact.h"
#include <mutex>

#include "platform/core/Debug.h"
#include "platform/text/BuiltinStrings.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace {
std::unique_ptr<CPoomApp>& Instance() {
  static std::unique_ptr<CPoomApp> app;
  return app;
}

const BuiltinString kPoomStrings[] = {
    {kTextStoreInUse, u"The contact store is in use by another program. Close that program, or try again later."},
};

platform::WString StoreInUseText() {
  // The text has to be in the program's string table before it can be loaded; it is added once,
  // whichever thread comes first.
  static std::once_flag once;
  std::call_once(once, [] { ProgramStrings().Add(kPoomStrings); });
  platform::WString text;
  ProgramStrings().LoadString(kTextStoreInUse, text);
  return text;
}
platform::WString& LogonNote() {
  static platform::WString note;
  return note;
}

std::string& LogonError() {
  static std::string error;
  return error;
}

// The fallback keeps the note a full sentence when the store gives no reason.
std::string FailureReason(const pim::ContactStore& store) {
  return store.OpenError().empty() ? std::string("it could not be opened") : store.OpenError();
}

platform::WString FailureNote(const pim::ContactStore& store) {
  return platform::Utf8ToUtf16("\n\n" + store.Path() + ": " + FailureReason(store) + ".");
}
}  // namespace

void ShowPoomError(const char16_t* text, uint32_t textId) {
  // Debug output comes first and needs no user interface; the box appears only while an
  // Application exists.
  platform::DebugOutput(platform::WString(u"Pocket Outlook: ") + text + u"\n");
  if (ui::Application::Current()) ui::AppMessageBox(text, ui::MB_OK, textId);
}

bool CPoomApp::Logon() {
  m_bLoggedOn = m_store.Open(pim::ContactStore::DefaultPath());
  return m_bLoggedOn;
}

CPoomApp* CPoomApp::GetInstance() {
  auto& app = Instance();
  if (!app) {
    std::unique_ptr<CPoomApp> created(new CPoomApp());
    if (!created->Logon()) {
      // The details are copied before the return, because the store is destroyed together with
      // created.
      LastLogonResult() = created->m_store.LastResult();
      LogonNote() = FailureNote(created->m_store);
      LogonError() = FailureReason(created->m_store);
      // A store that had to be made while another program held it.
      if (LastLogonResult() == pim::StoreResult::Busy)
        ShowPoomError(StoreInUseText().c_str(), kTextStoreInUse);
      else
        ShowPoomError((u"Failure to logon to application object." + LogonNote()).c_str());
      return nullptr;
    }
    LastLogonResult() = pim::StoreResult::Ok;
    LogonNote().clear();
    LogonError().clear();
    app = std::move(created);
  }
  return app.get();
}

// Pointers from GetInstance and Store end here. A COutlookSession keeps such a pointer, so it has
// to be released as well.
void CPoomApp::ResetInstance() { Instance().reset(); }

platform::WString CPoomApp::LastLogonNote() { return LogonNote(); }

std::string CPoomApp::LastLogonError() { return LogonError(); }

pim::StoreResult& CPoomApp::LastLogonResult() {
  static pim::StoreResult result = pim::StoreResult::Ok;
  return result;
}

int32_t CPoomApp::CreateContact(COutlookContact& contact) { return contact.Create(this); }
