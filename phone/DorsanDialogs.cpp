#include "phone/DorsanDialogs.h"

#include "phone/CAtCommandDlg.h"
#include "phone/CCommSettingsDlg.h"
#include "phone/CConnectionManagerImpl.h"
#include "phone/DorsanTexts.h"
#include "platform/ui/MessageBox.h"

void InstallDorsanDialogs() {
  CConnectionManagerImpl::SetSettingsDialog(&CCommSettingsDlg::Run);
  CConnectionManagerImpl::SetAtCommandDialog(&CAtCommandDlg::Run);
  SetDorsanMessageBoxHook([](platform::WStringView text, platform::WStringView caption, unsigned type) {
    return ui::MessageBox(nullptr, text, caption, type);
  });
}
