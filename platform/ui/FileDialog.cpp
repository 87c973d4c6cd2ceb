/*
 * Runs a file dialog whose state is a device path in folder_ and a 1-based filter number in
 * filterIndex_. The constructor parses the filter, builds the template and registers the control
 * handlers; OnInitDialog then derives the first folder and fills the controls. Folder changes go
 * through ChangeFolder, which refills the folder combo and the list, while a new file type refills
 * the list alone. OnOK resolves the typed name, and either enters a folder, keeps the dialog open,
 * or stores path_ and ends it.
 */
#include "platform/ui/FileDialog.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/DevicePath.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// Simple wildcard match without case ("*" and "?").
bool Matches(platform::WStringView name, platform::WStringView pattern) {
  // On a mismatch after a star, matching resumes just behind the star with one more character
  // given to it. "a.b.png" against "*.png": the dot at 1 matches, "b" fails against "p", so mark
  // moves to 2, then 3, where ".png" fits.
  size_t n = 0, p = 0, star = platform::WString::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || platform::FoldCase(pattern[p]) == platform::FoldCase(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != platform::WString::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Keeps empty pieces, so "a||b" gives three and an empty text gives one; the filter parser needs
// them to see the closing "||".
std::vector<platform::WString> Split(platform::WStringView text, char16_t sep) {
  std::vector<platform::WString> out;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    out.emplace_back(text.substr(start, at == platform::WString::npos ? platform::WString::npos : at - start));
    if (at == platform::WString::npos) break;
    start = at + 1;
  }
  return out;
}

platform::WString TrimBlanks(platform::WStringView text) {
  size_t first = text.find_first_not_of(u' ');
  if (first == platform::WStringView::npos) return {};
  return platform::WString(text.substr(first, text.find_last_not_of(u' ') - first + 1));
}

platform::WString Join(const platform::WString& folder, platform::WStringView name) {
  return folder + u"\\" + platform::WString(name);
}

// Item data that marks a folder row; file rows carry 0. The handlers tell rows apart by this, not
// by the picture.
constexpr uintptr_t kFolderRow = 1;

// The rows' pictures, folder and file, drawn here on a mask colour.
constexpr int kIconSize = 16;
// Picture indices follow the cell order in the strip that RowIcons draws.
constexpr int kFolderIcon = 0;
constexpr int kFileIcon = 1;
constexpr gdi::Color kIconMask = gdi::Rgb(255, 0, 255);

// Both corners are inclusive: x from 1 to 14 covers 14 pixels, the outermost being the edge.
void FillBox(gdi::Bitmap& b, int x0, int y0, int x1, int y1, gdi::Color fill, gdi::Color edge) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) b.SetPixel(x, y, (x == x0 || x == x1 || y == y0 || y == y1) ? edge : fill);
}

gdi::ImageList RowIcons() {
  gdi::Bitmap strip(2 * kIconSize, kIconSize, 24);
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < 2 * kIconSize; ++x) strip.SetPixel(x, y, kIconMask);
  const gdi::Color folderEdge = gdi::Rgb(150, 110, 0), folderFill = gdi::Rgb(255, 208, 80);
  FillBox(strip, 1, 2, 6, 4, folderFill, folderEdge);  // the tab
  // Drawn after the tab and sharing its row 4, so the body's top edge closes the tab's bottom.
  FillBox(strip, 1, 4, 14, 13, folderFill, folderEdge);
  const gdi::Color paperEdge = gdi::Rgb(90, 90, 90), paper = gdi::Rgb(255, 255, 255);
  const int f = kIconSize;
  FillBox(strip, f + 3, 1, f + 12, 14, paper, paperEdge);
  // For i = 0 the edge pixel is at f + 10 and the two to its right turn back to mask; for i = 2
  // only the edge pixel at f + 12 is left to set.
  for (int i = 0; i < 3; ++i) {  // the folded corner
    strip.SetPixel(f + 10 + i, 1 + i, paperEdge);
    for (int x = f + 11 + i; x <= f + 12; ++x) strip.SetPixel(x, 1 + i, kIconMask);
  }
  for (int y = 5; y <= 11; y += 2)
    for (int x = f + 5; x <= f + 10; ++x) strip.SetPixel(x, y, gdi::Rgb(160, 160, 160));
  gdi::ImageList icons;
  icons.Create(strip, kIconSize, kIconMask);
  return icons;
}

}  // namespace

FileDialog::FileDialog(bool open, platform::WStringView defaultExt, platform::WStringView fileName, uint32_t flags,
                       platform::WStringView filter, Window* parent)
    : Dialog(tmpl_, parent), open_(open), defaultExt_(defaultExt), initial_(fileName), flags_(flags) {
  std::vector<platform::WString> parts = Split(filter, u'|');
  // Steps over description and pattern pairs. "Text|*.txt;*.doc||" splits into four parts, and the
  // empty second pair ends the loop.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;
    // Filter texts may carry blanks around a pattern ("*.png  "): they are
    // no part of it.
    std::vector<platform::WString> patterns;
    for (platform::WString& p : Split(parts[i + 1], u';')) {
      p = TrimBlanks(p);
      if (!p.empty()) patterns.push_back(std::move(p));
    }
    filters_.push_back({TrimBlanks(parts[i]), std::move(patterns)});
  }
  // Guarantees at least one filter, which the clamp in FillList relies on.
  if (filters_.empty()) filters_.push_back({u"*.*", {u"*.*"}});
  title_ = Resources::String(open ? IDS_UI_OPEN : IDS_UI_SAVE_AS);
  // The items below take c_str() pointers into these strings, so texts_ must not change while the
  // template is in use.
  texts_ = {Resources::String(IDS_UI_FOLDER), Resources::String(IDS_UI_NAME), Resources::String(IDS_UI_TYPE),
            Resources::String(IDS_UI_OK), Resources::String(IDS_UI_CANCEL)};
  items_ = {
      DlgLabel(kFileFolderLabel, texts_[0].c_str(), 4, 4, 30, 10),
      DlgCombo(kFileFolderCombo, 36, 2, 96, 80),
      DlgList(kFileList, 4, 18, 128, 70, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER),
      DlgLabel(kFileNameLabel, texts_[1].c_str(), 4, 94, 30, 10),
      DlgEdit(kFileNameEdit, 36, 92, 96, 12),
      DlgLabel(kFileTypeLabel, texts_[2].c_str(), 4, 110, 30, 10),
      DlgCombo(kFileTypeCombo, 36, 108, 96, 60),
      DlgDefButton(IDOK, texts_[3].c_str(), 36, 126, 46, 14),
      DlgButton(IDCANCEL, texts_[4].c_str(), 86, 126, 46, 14),
  };
  tmpl_.id = open ? kOpenFileDialogId : kSaveFileDialogId;
  tmpl_.caption = title_.c_str();
  tmpl_.cx = 135;
  tmpl_.cy = 144;
  tmpl_.items = items_;
  MapNotify(LVN_ITEMCHANGED, kFileList, [this](NMHDR* h, LRESULT*) {
    auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
    auto* list = GetDlgItemAs<ListControl>(kFileList);
    // Only a row becoming selected matters, and folder rows leave the typed name alone.
    if (!list || !(nm->uNewState & LVIS_SELECTED) || list->GetItemData(nm->iItem) == kFolderRow) return;
    SetDlgItemText(kFileNameEdit, list->GetItemText(nm->iItem, 0));
  });
  MapNotify(LVN_ITEMACTIVATE, kFileList, [this](NMHDR* h, LRESULT*) {
    auto* nm = reinterpret_cast<NMITEMACTIVATE*>(h);
    auto* list = GetDlgItemAs<ListControl>(kFileList);
    if (!list || nm->iItem < 0) return;
    if (list->GetItemData(nm->iItem) == kFolderRow) ChangeFolder(Join(folder_, list->GetItemText(nm->iItem, 0)));
    else OnOK();
  });
  MapControl(CBN_SELENDOK, kFileFolderCombo, [this] {
    auto* combo = GetDlgItemAs<ComboBox>(kFileFolderCombo);
    int sel = combo ? combo->GetCurSel() : -1;
    if (sel < 0) return;
    platform::WString folder;
    // Row 0 is the device itself, so choosing it gives "", the root. The rows above the chosen one
    // are its parents: with "  A" and "   B" in rows 1 and 2, choosing row 2 gives "\A\B".
    for (int i = 1; i <= sel; ++i) {
      platform::WString t = combo->GetLBText(i);
      size_t start = t.find_first_not_of(u' ');
      if (start == platform::WString::npos) continue;
      folder += u'\\';
      folder.append(t, start, platform::WString::npos);
    }
    ChangeFolder(folder);
  });
  MapControl(CBN_SELENDOK, kFileTypeCombo, [this] {
    auto* combo = GetDlgItemAs<ComboBox>(kFileTypeCombo);
    if (combo && combo->GetCurSel() >= 0) filterIndex_ = combo->GetCurSel() + 1;
    FillList();
  });
}

void FileDialog::SetTitle(platform::WStringView title) {
  title_ = platform::WString(title);
  // Assigning title_ may move its buffer, so the caption pointer has to be taken again.
  tmpl_.caption = title_.c_str();
}

platform::WString FileDialog::GetFileName() const {
  size_t slash = path_.rfind(u'\\');
  return slash == platform::WString::npos ? path_ : path_.substr(slash + 1);
}

// Takes what follows the last dot: "a.tar.gz" gives "gz", and GetFileTitle gives "a.tar".
platform::WString FileDialog::GetFileExt() const {
  platform::WString name = GetFileName();
  size_t dot = name.rfind(u'.');
  return dot == platform::WString::npos ? platform::WString() : name.substr(dot + 1);
}

platform::WString FileDialog::GetFileTitle() const {
  platform::WString name = GetFileName();
  size_t dot = name.rfind(u'.');
  return dot == platform::WString::npos ? name : name.substr(0, dot);
}

bool FileDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  SetDoneButton(false);
  platform::WString name = initial_;
  size_t slash = name.rfind(u'\\');
  if (slash != platform::WString::npos) {
    // "\A\b.txt" starts in "\A" with "b.txt" in the edit; "\b.txt" leaves folder_ empty, which is
    // the root.
    folder_ = name.substr(0, slash);
    name = name.substr(slash + 1);
  } else {
    auto docs = platform::ResolveDevicePath(u"\\My Documents");
    folder_ = docs && fs::is_directory(*docs) ? platform::WString(u"\\My Documents") : platform::WString();
  }
  if (auto* list = GetDlgItemAs<ListControl>(kFileList)) {
    list->InsertColumn(0, u"", LVCFMT_LEFT, list->GetClientRect().Width() - 4);
    list->SetImageList(RowIcons(), LVSIL_SMALL);
  }
  if (auto* types = GetDlgItemAs<ComboBox>(kFileTypeCombo)) {
    for (const FilterEntry& f : filters_) types->AddString(f.description);
    types->SetCurSel(filterIndex_ - 1);
  }
  SetDlgItemText(kFileNameEdit, name);
  FillFolderCombo();
  FillList();
  if (Window* e = GetDlgItem(kFileNameEdit)) GotoDlgCtrl(e);
  // False tells the dialog code that the focus has already been set, here to the name edit.
  return false;
}

void FileDialog::FillFolderCombo() {
  auto* combo = GetDlgItemAs<ComboBox>(kFileFolderCombo);
  if (!combo) return;
  combo->ResetContent();
  combo->AddString(Resources::String(IDS_UI_DEVICE));
  int level = 0;
  for (const platform::WString& part : Split(folder_, u'\\')) {
    if (part.empty()) continue;
    ++level;
    // Index -1 appends, keeping the rows in path order, which the combo's handler needs to rebuild
    // a path. The blanks show depth, two for the first level, and are stripped again there.
    combo->InsertString(-1, platform::WString(static_cast<size_t>(level + 1), u' ') + part);
  }
  combo->SetCurSel(combo->GetCount() - 1);
}

void FileDialog::FillList() {
  auto* list = GetDlgItemAs<ListControl>(kFileList);
  if (!list) return;
  list->DeleteAllItems();
  auto host = platform::ResolveDevicePath(folder_.empty() ? platform::WString(u"\\") : folder_);
  if (!host) return;
  std::vector<std::pair<platform::WString, bool>> entries;
  std::error_code ec;
  // With the error code, a folder that can't be opened gives an empty loop instead of an exception
  // from the constructor.
  for (const auto& e : fs::directory_iterator(*host, ec)) {
    platform::WString name = platform::Utf8ToUtf16(e.path().filename().string());
    bool folder = e.is_directory(ec);
    const FilterEntry& f = filters_[std::clamp(filterIndex_ - 1, 0, static_cast<int>(filters_.size()) - 1)];
    bool shown = folder;
    // "*.*" is taken as every file, since Matches would demand a dot and drop a name like
    // "README". Folders are shown whatever the filter.
    for (const platform::WString& p : f.patterns)
      if (!folder && (p == u"*.*" || Matches(name, p))) shown = true;
    if (shown) entries.emplace_back(name, folder);
  }
  // Folders first, each group by name.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second;
    return platform::CompareNoCase(a.first, b.first) < 0;
  });
  for (const auto& [name, folder] : entries) {
    int row = list->InsertItem(list->GetItemCount(), name, folder ? kFolderIcon : kFileIcon);
    list->SetItemData(row, folder ? kFolderRow : 0);
  }
}

// A folder that doesn't resolve or isn't a directory leaves the dialog as it was. folder_ is set
// before the refills because both read it.
void FileDialog::ChangeFolder(const platform::WString& folder) {
  auto host = platform::ResolveDevicePath(folder.empty() ? platform::WString(u"\\") : folder);
  if (!host || !fs::is_directory(*host)) return;
  folder_ = folder;
  FillFolderCombo();
  FillList();
}

void FileDialog::OnOK() {
  platform::WString name = GetDlgItemText(kFileNameEdit);
  while (!name.empty() && name.back() == u' ') name.pop_back();
  if (name.empty()) return;
  // A leading backslash makes the name a full device path; otherwise it is relative to the folder
  // shown.
  platform::WString full = name[0] == u'\\' ? name : Join(folder_, name);
  auto host = platform::ResolveDevicePath(full);
  if (!host) {
    platform::WString msg = Resources::String(IDS_UI_NOT_FOUND);
    msg.replace(msg.find(u"%1"), 2, name);
    MessageBox(this, msg, title_, MB_OK | MB_ICONEXCLAMATION, IDS_UI_NOT_FOUND);
    return;
  }
  std::error_code ec;
  // A typed folder name is entered, not returned as the result.
  if (fs::is_directory(*host, ec)) {
    ChangeFolder(full);
    SetDlgItemText(kFileNameEdit, u"");
    return;
  }
  size_t slash = full.rfind(u'\\');
  // The search starts at the last backslash so that dots in folder names don't count: "\a.b\note"
  // with default "txt" becomes "\a.b\note.txt". A name ending in a dot gets nothing added.
  if (full.find(u'.', slash == platform::WString::npos ? 0 : slash) == platform::WString::npos && !defaultExt_.empty()) {
    full += u"." + defaultExt_;
    // The host path belonged to the name without extension, and the checks below must test the
    // final one.
    host = platform::ResolveDevicePath(full);
    if (!host) return;
  }
  bool exists = fs::exists(*host, ec);
  if (open_ && (flags_ & OFN_FILEMUSTEXIST) && !exists) {
    platform::WString msg = Resources::String(IDS_UI_NOT_FOUND);
    msg.replace(msg.find(u"%1"), 2, full);
    MessageBox(this, msg, title_, MB_OK | MB_ICONEXCLAMATION, IDS_UI_NOT_FOUND);
    return;
  }
  if (!open_ && (flags_ & OFN_OVERWRITEPROMPT) && exists) {
    platform::WString msg = Resources::String(IDS_UI_REPLACE);
    msg.replace(msg.find(u"%1"), 2, full);
    // Any answer but yes returns to the dialog with the name still in the edit.
    if (MessageBox(this, msg, title_, MB_YESNO | MB_ICONEXCLAMATION, IDS_UI_REPLACE) != IDYES) return;
  }
  // Set only once every check has passed, so the path getters return empty text until then.
  path_ = full;
  EndDialog(IDOK);
}

}  // namespace ui
