#include "phone/DorsanDialogs.h"

#include "phone/CAtCommandDlg.h"
#include "phone/CCommSettingsDlg.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/MessageBox.h"

namespace {

DorsanDialogHost& Host() {
  static DorsanDialogHost host{};
  return host;
}

int MessageBoxWithoutOwner(platform::WStringView text, platform::WStringView caption, unsigned type) {
  return ui::MessageBox(nullptr, text, caption, type);
}

}  // namespace

const DorsanDialogTable& InstallDorsanDialogs(const DorsanDialogHost& host) {
  static const DorsanDialogTable table{&CCommSettingsDlg::Run, &CAtCommandDlg::Run, &MessageBoxWithoutOwner};
  Host() = host;
  return table;
}

const DorsanDialogHost& DialogHost() { return Host(); }

const CTextStore& DialogTextStore() { return *Host().texts; }

platform::WString DialogText(int id) {
  platform::WString text;
  DialogTextStore().LoadString(id, text);
  return text;
}
