#include "app/shell/CUiHelper.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <mutex>

#include "app/common/CCategoryDb.h"
#include "platform/text/CTextStore.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/LinkFailure.h"
#include "app/shell/NumberCleanup.h"
#include "platform/core/CodePage.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Window.h"

using platform::WString;
using platform::WStringView;

CUiHelper* theUiHelper = nullptr;

namespace {

constexpr const char16_t* kMainKey = u"SOFTWARE\\Kelto\\Kalumo";
constexpr const char16_t* kGroupKey = u"SOFTWARE\\Kelto\\Kalumo\\Group";
// Beyond this many "(n)" names a folder is not worth searching further.
constexpr int kMaxUniqueNames = 100000;

uint32_t MainDword(const char16_t* name) {
  auto& reg = platform::Registry::Instance();
  uint32_t v = 0;
  auto key = reg.OpenKey(kMainKey);
  if (!key || reg.GetDword(*key, name, &v) != platform::RegResult::Ok) return 0;
  return v;
}

bool DeviceFileExists(WStringView devicePath) {
  auto host = platform::ResolveDevicePath(devicePath);
  std::error_code ec;
  return host && std::filesystem::exists(*host, ec);
}

const BuiltinString kCoreServiceStrings[] = {
    {65011, u"Phone"},
    {65012, u"SIM Card"},
    {kTextLinkDown, u"No connection"},
    {kTextNotDisconnected, u"The phone was not disconnected"},
    {65119, u"Quitting..."},
    {65125, u"Only number and character \"p\" ,\"w\", *,+ and # are allowed!"},
    {65153, u"All Categories"},
    {65170, u"Kalumo Pro Version"},
    {65196, u"No group"},
    {65199, u"All Groups"},
    {65204, u"All"},
    {65236, u"Contacts"},
    {65280, u"void"},
    {kTextNoHelpViewer, u"No program could be started to show the help. The help page is:\r\n%s"},
};
const BuiltinStringsRegistration kRegistration(kProgramStringsModule, "CUiHelper", kCoreServiceStrings);

}  // namespace

void AddCoreServiceStrings() {
  static std::once_flag once;
  std::call_once(once, [] { ProgramStrings().Add(kCoreServiceStrings); });
}

WString LoadText(int id) {
  AddCoreServiceStrings();
  WString text;
  theTextStore.LoadString(id, text);
  return text;
}

void SetStringOrEmpty(const char16_t* string, WString& text) { text = string ? string : u""; }

CUiHelper::CUiHelper() {
  AddCoreServiceStrings();
  theUiHelper = this;
}

CUiHelper::~CUiHelper() {
  if (theUiHelper == this) theUiHelper = nullptr;
}

void CUiHelper::FillFilterCombo(ui::ComboBox& combo, int kind, bool allGroups, bool withPhone, bool withContacts) {
  combo.ResetContent();
  auto add = [&](const WString& text, uintptr_t data) {
    int i = combo.AddString(text);
    if (i >= 0) combo.SetItemData(i, data);
  };
  switch (kind) {
    case FILTER_MEDIA:
      add(LoadText(65204), 50);
      if (withPhone) add(LoadText(65011), 100);
      add(LoadText(65012), 200);
      if (withContacts) add(LoadText(65236), 250);
      break;
    case FILTER_CATEGORIES: {
      combo.AddString(LoadText(65153));
      CCategoryDb db;
      db.Begin();
      WString name;
      while (db.ReadNext(name)) combo.AddString(name);
      break;
    }
    case FILTER_GROUPS: {
      if (allGroups)
        add(LoadText(65199), static_cast<uintptr_t>(-1));
      else
        add(LoadText(65196), 0);
      auto& reg = platform::Registry::Instance();
      auto key = reg.OpenKey(kGroupKey);
      auto names = key ? reg.ValueNames(*key) : std::nullopt;
      for (const auto& name : names.value_or(std::vector<WString>{})) {
        uint32_t id = 0;
        if (reg.GetDword(*key, name, &id) == platform::RegResult::Ok) add(name, id);
      }
      break;
    }
    default: break;
  }
  combo.SetCurSel(0);
}

void CUiHelper::AccessSmsCenter(bool read, WString& text) {
  auto& reg = platform::Registry::Instance();
  if (read) {
    text.clear();
    auto key = reg.OpenKey(kMainKey);
    if (key && reg.GetString(*key, u"SMSCenter", &text) != platform::RegResult::Ok) text.clear();
    return;
  }
  // A copy of what the phone holds, read from it again when missing.
  if (auto key = reg.CreateKey(kMainKey)) (void)reg.SetString(*key, u"SMSCenter", text);
}

void CUiHelper::GetFileExtension(WString& out, WStringView fileName) {
  size_t dot = fileName.find(u'.');
  out = dot == WStringView::npos ? WString() : WString(fileName.substr(dot + 1));
}

void CUiHelper::StripFolder(WString& path) {
  size_t slash = path.rfind(u'\\');
  if (slash != WString::npos) path.erase(0, slash + 1);
}

bool CUiHelper::SelectAfterDelete(ui::ListControl& list, int row) {
  int count = list.GetItemCount();
  if (count <= 0) return false;
  if (row >= count) row = count - 1;
  if (row < 0) row = 0;
  list.SetSelectionMark(row);
  list.SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  return true;
}

bool CUiHelper::GetFileTimeText(WString& text, WStringView devicePath, platform::LocalTime* time) {
  text.clear();
  auto host = platform::ResolveDevicePath(devicePath);
  struct stat st {};
  if (!host || stat(host->c_str(), &st) != 0) return false;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  if (time) {
    *time = platform::LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                                tm.tm_hour,        tm.tm_min,     tm.tm_sec,  0};
  }
  char date[64] = {};
  if (locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0))) {
    strftime_l(date, sizeof date, "%x", &tm, loc);
    freelocale(loc);
  } else {
    strftime(date, sizeof date, "%x", &tm);
  }
  WString wideDate = platform::Utf8ToUtf16(date);
  text = platform::FormatText(u"%02d:%02d, %s", tm.tm_hour, tm.tm_min, wideDate.c_str());
  return true;
}

int CUiHelper::MeasureListColumns(ui::ListControl& list, int* width, int* height) {
  int rows = list.GetItemCount();
  int widest = 0, sum = 0;
  for (int i = 0; i < rows; ++i) {
    ui::Rect r = list.GetItemRect(i);
    widest = std::max(widest, r.Width());
    sum += r.Height();
  }
  if (width) *width = widest + 5;
  if (height) *height = sum + 10;
  return rows;
}

// One input panel serves every window; the window only says who asks.
void CUiHelper::HideSip(ui::Window*) { ui::InputPanel::Hide(); }
void CUiHelper::ShowSip(ui::Window*) { ui::InputPanel::Show(); }

bool CUiHelper::IsDialString(WStringView number) { return ::IsDialString(number); }

void CUiHelper::ApplyRemove0(WString& out, WStringView number) { out = DropTrunkZero(number, MainDword(u"Remove0") != 0); }

void CUiHelper::ApplyRemoveX(WStringView number, WString& out) {
  out += MainDword(u"RemoveX") == 1 ? DropBracketedZero(number) : KeepNumberChars(number);
}

int CUiHelper::MakeUniqueFileName(WStringView path, WString& out) {
  // The extension is the file name's, never that of a folder with a point.
  size_t slash = path.rfind(u'\\');
  WStringView name = slash == WStringView::npos ? path : path.substr(slash + 1);
  WString extension;
  GetFileExtension(extension, name);
  size_t nameDot = name.find(u'.');
  WStringView stem = nameDot == WStringView::npos ? path : path.substr(0, path.size() - name.size() + nameDot);
  out = WString(path);
  for (int n = 2; DeviceFileExists(out) && n < kMaxUniqueNames; ++n) {
    out = WString(stem) + platform::FormatText(u"(%d)", n);
    if (nameDot != WStringView::npos) out += u"." + extension;
  }
  return out == path ? NAME_FREE : NAME_CHANGED;
}

bool CUiHelper::HasExternalRequest() {
  return DeviceFileExists(kExchangeFile) || platform::Registry::Instance().KeyExists(kDialerOidKey);
}

void CUiHelper::CheckExternalRequest(ui::Window* dialog) {
  if (dialog && HasExternalRequest()) dialog->PostMessage(ui::WM_COMMAND, 2 /* IDCANCEL */, 0);
}

int FillCodePageCombo(ui::ComboBox& combo) {
  const auto& pages = platform::CodePageTable();
  combo.ResetContent();
  for (const auto& page : pages) {
    int i = combo.AddString(page.description);
    if (i >= 0) combo.SetItemData(i, static_cast<uintptr_t>(page.codePage));
  }
  return static_cast<int>(pages.size());
}
