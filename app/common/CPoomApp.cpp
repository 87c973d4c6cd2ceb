#include "app/common/CPoomApp.h"

#include "app/common/COutlookContact.h"
#include "platform/core/Debug.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace {
std::unique_ptr<CPoomApp>& Instance() {
  static std::unique_ptr<CPoomApp> app;
  return app;
}
}  // namespace

void ShowPoomError(const char16_t* text) {
  platform::DebugOutput(platform::WString(u"Pocket Outlook: ") + text + u"\n");
  if (ui::Application::Current()) ui::AppMessageBox(text, ui::MB_OK);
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
      ShowPoomError(u"Failure to logon to application object.");
      return nullptr;
    }
    app = std::move(created);
  }
  return app.get();
}

void CPoomApp::ResetInstance() { Instance().reset(); }

int32_t CPoomApp::CreateContact(COutlookContact& contact) { return contact.Create(this); }
