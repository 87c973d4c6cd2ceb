// The message store's text import and export (the message text format).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/sms/CSmsFolderTable.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/CodePage.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/text/CUnicodeTextFile.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr char16_t kHeadPrefix[] = u"[Head:";
constexpr size_t kHeadPrefixUnits = 6;
constexpr char16_t kUnfiledFolderName[] = u"Unfiled";
constexpr size_t kNumberFieldUnits = 255;
// A message text file larger than this is refused rather than read whole.
constexpr size_t kMaxImportBytes = size_t{64} << 20;

WString NumberText(const char* field) {
  return platform::Utf8ToUtf16(std::string(field, strnlen(field, kSmsNumberBytes)));
}

// "yyyy/mm/dd hh:mm:ss"; false when a part is missing or is no number.
bool ParseTime(WStringView text, SmsTimeStamp* t) {
  int32_t* parts[] = {&t->year, &t->month, &t->day, &t->hour, &t->minute, &t->second};
  const char16_t separators[] = {u'/', u'/', u' ', u':', u':', 0};
  size_t pos = 0;
  for (size_t i = 0; i < 6; ++i) {
    int32_t value = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
      if (++digits > 9) return false;
      value = value * 10 + (text[pos++] - u'0');
    }
    if (digits == 0) return false;
    *parts[i] = value;
    if (separators[i]) {
      if (pos >= text.size() || text[pos] != separators[i]) return false;
      ++pos;
    }
  }
  return pos == text.size();
}

WString TimeText(const SmsTimeStamp& t) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return platform::Utf8ToUtf16(text);
}

// The text a message line carries: a group's whole text, or for a group
// that misses parts the parts it has, in order.
WString ExportedText(CSmsMessage& m) {
  if (!CSmsStore::IsGroupHead(m) || m.m_nPartCount >= m.m_nPartTotal) return m.GetText();
  WString text;
  char16_t buffer[CSmsMessage::kTextUnits];
  for (CSmsMessage* part : m.m_parts) {
    if (!part) continue;
    part->DecodeText(buffer, CSmsMessage::kTextUnits);
    text += buffer;
  }
  return text;
}

// The folder a folder line selects: a fixed folder by its number (the root's
// messages go to the Inbox, the root being no list), any other folder by
// its name, else a new user folder of that name.
int FolderOfHeadLine(WStringView field, CSmsFolderTable& folders) {
  WString name;
  int number = CSmsStore::ParseHeadLine(field, &name);
  if (number == 0) return SMS_FOLDER_INBOX;
  if (number > 0 && folders.IsFixed(number) && folders.Contains(number)) return number;
  if (name.size() > static_cast<size_t>(CSmsFolderTable::kNameUnits)) name.resize(CSmsFolderTable::kNameUnits);
  if (name.empty()) return SMS_FOLDER_INBOX;
  for (const auto& e : folders.Entries())
    if (e.number != 0 && e.name == name) return e.number;
  int created = folders.CreateFolder(name);
  return created > 0 ? created : SMS_FOLDER_INBOX;
}

}  // namespace

bool CSmsStore::IsHeadLine(WStringView line) { return line.substr(0, kHeadPrefixUnits) == kHeadPrefix; }

int CSmsStore::ParseHeadLine(WStringView line, WString* name) {
  if (name) name->clear();
  if (!IsHeadLine(line)) return -1;
  WStringView rest = line.substr(kHeadPrefixUnits);
  size_t comma = rest.find(u',');
  WStringView digits = rest.substr(0, comma);
  if (name && comma != WStringView::npos) {
    WStringView tail = rest.substr(comma + 1);
    size_t close = tail.rfind(u']');
    *name = WString(tail.substr(0, close));
  }
  if (digits.empty() || digits.size() > 9) return -1;
  int number = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    number = number * 10 + (c - u'0');
  }
  return number;
}

void CSmsStore::WriteTextExport(WString& out, int folder, const CSmsFolderTable& folders) const {
  // One pass sorts the messages by folder, keeping store order in each.
  std::unordered_map<int, std::vector<CSmsMessage*>> byFolder;
  for (const auto& m : m_messages) {
    if (folder >= 0 && m->m_nFolder != folder) continue;
    // Attached later parts travel in their first part's text.
    if (m->m_bLaterPart && m->m_pHead) continue;
    byFolder[m->m_nFolder].push_back(m);
  }
  auto writeMessages = [&](int number) {
    auto it = byFolder.find(number);
    if (it == byFolder.end()) return;
    for (CSmsMessage* m : it->second) {
      CUnicodeTextFile::AppendField(out, ExportedText(*m));
      CUnicodeTextFile::AppendField(out, NumberText(m->m_record.destination));
      CUnicodeTextFile::AppendField(out, NumberText(m->m_record.otherParty));
      CUnicodeTextFile::AppendField(out, TimeText(m->m_record.timeStamp));
      out += u"\r\n";
    }
  };
  if (folder >= 0) {
    writeMessages(folder);
    return;
  }
  auto writeFolder = [&](int number, WStringView name) {
    CUnicodeTextFile::AppendField(out, WString(kHeadPrefix) + platform::Utf8ToUtf16(std::to_string(number)) + u"," +
                                           WString(name) + u"]");
    out += u"\r\n";
    writeMessages(number);
    byFolder.erase(number);
  };
  for (const auto& e : folders.Entries()) writeFolder(e.number, e.name);
  // Messages whose folder the table no longer has go under a folder line
  // that says so, rather than missing from the file.
  for (const auto& m : m_messages)
    if (byFolder.count(m->m_nFolder)) writeFolder(m->m_nFolder, kUnfiledFolderName);
}

int CSmsStore::ReadTextImport(WStringView text, int folder, CSmsFolderTable& folders) {
  if (!text.empty() && text[0] == 0xFEFF) text.remove_prefix(1);
  int current = folder != 0 ? folder : SMS_FOLDER_INBOX;
  int filed = ReadTextLines(text, folder, current, folders);
  if (filed > 0) MarkDirty();
  return filed;
}

int CSmsStore::ReadTextLines(WStringView text, int folder, int& current, CSmsFolderTable& folders) {
  int filed = 0;
  std::vector<char16_t> buffer;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == WStringView::npos) end = text.size();
    WStringView line = text.substr(start, end - start);
    start = end;
    if (start < text.size() && text[start] == u'\r') ++start;
    if (start < text.size() && text[start] == u'\n') ++start;
    if (line.empty()) continue;

    // Every field fits: the buffer holds the whole line.
    buffer.resize(line.size() + 2);
    const int size = static_cast<int>(buffer.size());
    size_t pos = 0;
    auto next = [&](size_t limit) -> std::optional<WString> {
      if (pos >= line.size()) return std::nullopt;
      CUnicodeTextFile::ParseField(line, pos, buffer.data(), size, true);
      WString field(buffer.data());
      if (field.size() > limit) field.resize(limit);
      return field;
    };
    std::optional<WString> first = next(line.size());
    if (!first) continue;
    if (IsHeadLine(*first) && pos >= line.size()) {
      if (folder == 0) current = FolderOfHeadLine(*first, folders);
      continue;
    }
    CSmsMessage m;
    m.SetText(*first);
    SmsTimeStamp time{};
    bool timed = false;
    if (auto destination = next(kNumberFieldUnits)) {
      m.SetDestination(*destination);
      if (auto party = next(kNumberFieldUnits)) {
        m.SetNumber(*party);
        if (auto when = next(line.size())) timed = ParseTime(*when, &time) && IsValidTime(time);
      }
    }
    CSmsMessage* head = AddMessage(m, current);
    if (!head) continue;
    ++filed;
    if (!timed) continue;
    head->m_record.timeStamp = time;
    for (CSmsMessage* part : head->m_parts)
      if (part) part->m_record.timeStamp = time;
  }
  return filed;
}

namespace {

constexpr size_t kImportPieceBytes = size_t{256} << 10;

bool IsUtf16Page(int codePage) { return codePage == 1200 || codePage == 1201; }

// The bytes of pending that end in a line end (0: none yet), so that a
// piece is converted in whole lines: no character, and no shift state of
// the ISO-2022 pages, is cut.
size_t WholeLines(std::string_view pending, int codePage) {
  if (IsUtf16Page(codePage)) {
    const size_t low = codePage == 1200 ? 0 : 1;  // the byte of a unit that holds LF
    for (size_t at = pending.size() & ~size_t{1}; at >= 2; at -= 2)
      if (pending[at - 2 + low] == '\n' && pending[at - 1 - low] == 0) return at;
    return 0;
  }
  size_t end = pending.find_last_of("\r\n");
  return end == std::string_view::npos ? 0 : end + 1;
}

// The shift sequence a stateful page is left in after text (empty: the
// start state), to go before the next piece.
std::string ShiftStateAfter(std::string_view text, int codePage) {
  if (codePage < 50220 || codePage > 50222) return {};
  size_t esc = text.rfind('\x1B');
  if (esc == std::string_view::npos) return {};
  std::string_view sequence = text.substr(esc, text.size() - esc >= 4 && text[esc + 1] == '$' && text[esc + 2] == '(' ? 4 : 3);
  if (sequence == "\x1B(B" || sequence == "\x1B(J") return {};
  return std::string(sequence);
}

std::string_view MarkOf(int codePage) {
  switch (codePage) {
    case 65001: return "\xEF\xBB\xBF";
    case 1200: return "\xFF\xFE";
    case 1201: return "\xFE\xFF";
    default: return {};
  }
}

}  // namespace

bool CSmsStore::ImportEncodedText(WStringView path, int codePage, int folder, CSmsFolderTable& folders,
                                  SmsTextImportProgress& progress) {
  auto host = platform::ResolveDevicePath(path);
  if (!host) return false;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return false;
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(*host, error);
  progress.bytesTotal = error ? 0 : size;  // 0: not known (a pipe)
  int current = folder != 0 ? folder : SMS_FOLDER_INBOX;
  int filed = 0;
  bool ok = true, first = true, atZero = false;
  std::string pending;
  std::vector<char> piece(kImportPieceBytes);
  WString text;
  while (!atZero && !progress.cancel) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const size_t n = static_cast<size_t>(in.gcount());
    // A cancel while the read waited files nothing of what it brought.
    if (progress.cancel || (n == 0 && pending.empty())) break;
    progress.bytesRead += n;
    std::string_view bytes(piece.data(), n);
    if (!IsUtf16Page(codePage))
      if (size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
        bytes = bytes.substr(0, zero);
        atZero = true;
      }
    pending.append(bytes);
    if (first) {
      first = false;
      std::string_view mark = MarkOf(codePage);
      if (!mark.empty() && std::string_view(pending).substr(0, mark.size()) == mark) pending.erase(0, mark.size());
    }
    const bool last = atZero || n < piece.size();
    const size_t whole = last ? pending.size() : WholeLines(pending, codePage);
    if (whole == 0) continue;  // the line goes on in the next piece
    std::string_view lines = std::string_view(pending).substr(0, whole);
    if (!platform::ToUnicode(codePage, lines, text)) {
      ok = false;
      break;
    }
    std::string rest = ShiftStateAfter(lines, codePage) + pending.substr(whole);
    pending.swap(rest);
    filed += ReadTextLines(text, folder, current, folders);
    progress.filed = filed;
    if (last) break;
  }
  if (filed > 0) MarkDirty();
  return ok;
}

bool CSmsStore::ExportText(WStringView path, int folder, const CSmsFolderTable& folders) {
  auto host = platform::ResolveDevicePath(path);
  if (!host) return false;
  WString text;
  WriteTextExport(text, folder, folders);
  std::vector<uint8_t> bytes(2 + text.size() * 2);
  platform::PutLE16(bytes.data(), 0xFEFF);
  for (size_t i = 0; i < text.size(); ++i) platform::PutLE16(bytes.data() + 2 + 2 * i, text[i]);
  return platform::WriteFileAtomically(*host, bytes.data(), bytes.size());
}

bool CSmsStore::ImportText(WStringView path, int folder, CSmsFolderTable& folders, int* filed) {
  if (filed) *filed = 0;
  auto host = platform::ResolveDevicePath(path);
  std::vector<uint8_t> bytes;
  if (!host || !platform::ReadWholeFile(*host, bytes, kMaxImportBytes)) return false;
  size_t from = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
  WString text;
  text.reserve((bytes.size() - from) / 2);
  for (size_t i = from; i + 1 < bytes.size(); i += 2) text.push_back(platform::GetLE16(bytes.data() + i));
  int count = ReadTextImport(text, folder, folders);
  if (filed) *filed = count;
  MarkDirty();
  return true;
}
