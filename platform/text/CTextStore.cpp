#include "platform/text/CTextStore.h"

#include <string>
#include <unordered_map>

#include "platform/core/Debug.h"
#include "platform/core/SystemSound.h"
#include "platform/text/CUnicodeTextFile.h"

using platform::WString;
using platform::WStringView;

constinit CTextStore theTextStore;

namespace {

// A language file beyond this is not read further: no real one comes near.
constexpr int64_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr int kMenuIdUnits = 10;  // a menu item's id field: at most 8 characters
constexpr size_t kMaxMenuItems = 256;

struct StoredLine {
  WString text;
  bool tooLong;
  int64_t end;  // file position after the line
};

using Lines = std::vector<StoredLine>;

// The header line of a section or block "[" + name, searched from line
// from on as the file reader's FindSection does: empty lines skipped,
// section boundaries ignored, an over-long line ends the search.
std::optional<size_t> FindBlock(const Lines& lines, size_t from, WStringView name) {
  for (size_t i = from; i < lines.size(); ++i) {
    const StoredLine& l = lines[i];
    if (l.tooLong) return std::nullopt;
    if (l.text.empty() || l.text[0] != u'[') continue;
    if (WStringView(l.text).substr(1, name.size()) == name) return i;
  }
  return std::nullopt;
}

// Reads the lines of a section or block in order. It ends for good at the
// next "[" line, an over-long line or the end of the file.
class BlockCursor {
 public:
  BlockCursor(const Lines& lines, size_t first) : lines_(lines), next_(first) {}
  bool Next(WStringView& line) {
    if (ended_ || next_ >= lines_.size()) return End();
    const StoredLine& l = lines_[next_++];
    if (l.tooLong || (!l.text.empty() && l.text[0] == u'[')) return End();
    line = l.text;
    return true;
  }

 private:
  bool End() {
    ended_ = true;
    return false;
  }
  const Lines& lines_;
  size_t next_;
  bool ended_ = false;
};

// One field of a stored line into text; false as GetField is false.
bool Field(WStringView line, size_t& position, WString& text, bool unquote,
           int size = CTextStore::kFieldUnits) {
  char16_t buffer[CTextStore::kFieldUnits];
  if (size > CTextStore::kFieldUnits) size = CTextStore::kFieldUnits;
  bool ok = CUnicodeTextFile::ParseField(line, position, buffer, size, unquote);
  text.assign(buffer);
  return ok;
}

WString Decimal(int id) { return platform::Utf8ToUtf16(std::to_string(id)); }

void Trace(const std::string& text) { platform::DebugOutput(text); }

// Built on first use, so the framework may install it from its own static
// initialisation.
struct HookSlot {
  std::mutex mutex;
  CTextStore::MessageBoxHook hook;
};
HookSlot& Hook() {
  static HookSlot slot;
  return slot;
}

}  // namespace

struct CTextStore::Content {
  WString path;
  Lines lines;
  std::optional<size_t> header[4];  // line index of each section's header line
  // The String section: for each first field, the text of its first line
  // (empty: that line had no text). Lines past the first one without a
  // first field are not reachable and not kept.
  std::unordered_map<WString, std::optional<WString>> strings;
};

bool CTextStore::Open(WStringView devicePath) {
  Close();
  if (devicePath.empty() || devicePath.size() >= static_cast<size_t>(kMaxPath)) return false;
  CUnicodeTextFile file;
  if (!file.Open(devicePath, TextFileAccess::Read, TextFileCreation::OpenExisting)) return false;

  auto content = std::make_shared<Content>();
  content->path = WString(devicePath);
  for (;;) {
    CUnicodeTextFile::RawLine r = file.ReadRawLine();
    if (r == CUnicodeTextFile::RawLine::End) break;
    content->lines.push_back(
        {WString(file.CurrentLine()), r == CUnicodeTextFile::RawLine::TooLong, file.Tell()});
    if (file.Tell() > kMaxFileBytes) {
      Trace("CTextStore: language file cut at " + std::to_string(kMaxFileBytes) + " bytes\n");
      break;
    }
  }
  file.Close();

  // Every section is searched after "Common"; without it none is found.
  const Lines& lines = content->lines;
  content->header[kCommon] = FindBlock(lines, 0, u"Common");
  if (content->header[kCommon]) {
    size_t from = *content->header[kCommon] + 1;
    content->header[kDialog] = FindBlock(lines, from, u"Dialog");
    content->header[kString] = FindBlock(lines, from, u"String");
    content->header[kMenu] = FindBlock(lines, from, u"Menu");
  }
  if (content->header[kString]) {
    BlockCursor cursor(lines, *content->header[kString] + 1);
    WStringView line;
    while (cursor.Next(line)) {
      size_t pos = 0;
      WString id, text;
      if (!Field(line, pos, id, false)) break;
      if (content->strings.count(id)) continue;
      bool hasText = Field(line, pos, text, true);
      content->strings.emplace(std::move(id), hasText ? std::optional<WString>(std::move(text))
                                                      : std::nullopt);
    }
  }

  std::lock_guard lock(mutex_);
  content_ = std::move(content);
  return true;
}

void CTextStore::Close() {
  std::lock_guard lock(mutex_);
  content_.reset();
}

std::shared_ptr<const CTextStore::Content> CTextStore::Snapshot() const {
  std::lock_guard lock(mutex_);
  return content_;
}

bool CTextStore::IsOpen() const { return Snapshot() != nullptr; }

const BuiltinStringTable& CTextStore::Builtins() const {
  return builtins_ ? *builtins_ : ProgramStrings();
}

bool CTextStore::GetFileName(char16_t* buffer, int size) const {
  auto c = Snapshot();
  if (!c || c->path.empty() || !buffer || size < 1) return false;
  platform::CopyText(buffer, static_cast<size_t>(size), c->path);
  return true;
}

int64_t CTextStore::SeekSection(int section) const {
  auto c = Snapshot();
  if (!c || section < kDialog || section > kCommon || !c->header[section]) return -1;
  return c->lines[*c->header[section]].end;
}

std::optional<DialogTexts> CTextStore::FindDialogTexts(int dialogId) const {
  auto c = Snapshot();
  if (!c || !c->header[kDialog]) return std::nullopt;
  auto block = FindBlock(c->lines, *c->header[kDialog] + 1, Decimal(dialogId));
  if (!block) return std::nullopt;

  BlockCursor cursor(c->lines, *block + 1);
  WStringView line;
  DialogTexts texts;
  size_t pos = 0;
  if (!cursor.Next(line) || !Field(line, pos, texts.caption, false)) return std::nullopt;
  while (cursor.Next(line)) {
    WString id, text;
    pos = 0;
    if (!Field(line, pos, id, false) || !Field(line, pos, text, true)) break;
    texts.controls.emplace_back(static_cast<int>(platform::ParseInt(id)), std::move(text));
  }
  return texts;
}

bool CTextStore::LoadDialogTexts(int dialogId, IDialogTextSink& dialog) const {
  auto texts = FindDialogTexts(dialogId);
  if (!texts) return false;
  dialog.SetCaption(texts->caption);
  for (const auto& [id, text] : texts->controls)
    if (dialog.HasChild(id)) dialog.SetChildText(id, text);
  return true;
}

bool CTextStore::LoadWindowTexts(int dialogId, IDialogTextSink& window) const {
  auto c = Snapshot();
  if (!c || !c->header[kDialog]) return false;
  if (!FindBlock(c->lines, *c->header[kDialog] + 1, Decimal(dialogId))) {
    platform::PlaySystemSound(platform::SystemSound::Question);
    return false;
  }
  return LoadDialogTexts(dialogId, window);
}

std::optional<std::vector<MenuPopupTexts>> CTextStore::FindMenuTexts(
    int menuId, std::span<const std::vector<int>> popupItemIds) const {
  auto c = Snapshot();
  if (!c) return std::nullopt;
  // The command bar reads the file afresh: "Menu" is searched from the
  // start, not after "Common".
  auto menu = FindBlock(c->lines, 0, u"Menu");
  if (!menu) return std::nullopt;
  auto block = FindBlock(c->lines, *menu + 1, Decimal(menuId));
  if (!block) return std::nullopt;

  BlockCursor cursor(c->lines, *block + 1);
  std::vector<MenuPopupTexts> popups;
  for (const std::vector<int>& itemIds : popupItemIds) {
    WStringView line;
    if (!cursor.Next(line)) break;
    MenuPopupTexts popup;
    size_t pos = 0;
    Field(line, pos, popup.caption, true);  // a line without a field gives an empty caption
    popup.items.resize(itemIds.size());
    for (size_t i = 0; i < itemIds.size() && i < kMaxMenuItems; ++i) {
      if (itemIds[i] == 0 || itemIds[i] == -1) continue;
      WString id, text;
      pos = 0;
      if (!cursor.Next(line) || !Field(line, pos, id, false, kMenuIdUnits) ||
          !Field(line, pos, text, true))
        break;
      popup.items[i] = std::move(text);
    }
    popups.push_back(std::move(popup));
  }
  return popups;
}

std::optional<WString> CTextStore::FileString(int id) const {
  auto c = Snapshot();
  if (!c) return std::nullopt;
  auto it = c->strings.find(Decimal(id));
  if (it == c->strings.end()) return std::nullopt;
  return it->second;
}

bool CTextStore::LoadString(int id, WString& text) const {
  if (auto s = FileString(id)) {
    text = std::move(*s);
    return true;
  }
  return Builtins().LoadString(id, text);
}

bool CTextStore::LoadStringBuffer(const BuiltinStringTable& module, int id, char16_t* buffer,
                                  int size) const {
  if (!buffer || size < 1) return false;
  if (auto s = FileString(id)) {
    platform::CopyText(buffer, static_cast<size_t>(size), *s);
    return true;
  }
  return module.LoadStringBuffer(id, buffer, size) > 0;
}

int CTextStore::MessageBox(int id, unsigned type, unsigned helpId) const {
  WString text;
  if (!LoadString(id, text))
    Trace("CTextStore: no text " + std::to_string(id) + " for a message box\n");
  MessageBoxHook hook;
  {
    std::lock_guard lock(Hook().mutex);
    hook = Hook().hook;
  }
  if (hook) return hook(id, text, type, helpId);
  int answer = DefaultAnswer(type);
  Trace("CTextStore: message box " + std::to_string(id) + " \"" + platform::Utf16ToUtf8(text) +
        "\" with no window framework; answered " + std::to_string(answer) + "\n");
  return answer;
}

void CTextStore::SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard lock(Hook().mutex);
  Hook().hook = std::move(hook);
}

int CTextStore::DefaultAnswer(unsigned type) {
  switch (type & kMbTypeMask) {
    case kMbOk: return kIdOk;
    case kMbYesNo: return kIdNo;
    case kMbAbortRetryIgnore: return kIdAbort;
    default: return kIdCancel;  // OK/Cancel, Yes/No/Cancel, Retry/Cancel
  }
}
