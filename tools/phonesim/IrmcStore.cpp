#include "tools/phonesim/IrmcStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/core/CodePage.h"
#include "tools/phonesim/GsmText.h"

namespace phonesim {
namespace {

constexpr uint8_t kSuccess = 0xA0, kBadRequest = 0xC0, kForbidden = 0xC3, kNotFound = 0xC4, kConflict = 0xC9,
                  kPreconditionFailed = 0xCC;
constexpr char kMemory[] = "ME";
constexpr std::string_view kPbDir = "telecom/pb/";
constexpr std::string_view kLuidDir = "telecom/pb/luid/";
constexpr std::string_view kTelecomDir = "telecom/";

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool EndsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

std::optional<uint32_t> Decimal(std::string_view s) {
  if (s.empty() || s.size() > 10) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(n);
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ';' || c == ',' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

std::string AppParam(uint8_t tag, const std::string& value) {
  std::string out;
  out += static_cast<char>(tag);
  out += static_cast<char>(value.size());
  out += value;
  return out;
}

// Valid UTF-8 stays; anything else is taken as Latin-1, as older phones wrote.
std::u16string TextOf(const std::string& bytes) {
  std::u16string text = Utf8ToText(bytes);
  if (TextToUtf8(text) == bytes) return text;
  std::u16string latin;
  for (char c : bytes) latin += static_cast<char16_t>(static_cast<uint8_t>(c));
  return latin;
}

std::string QuotedPrintableDecoded(std::string_view v) {
  std::string out;
  auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '=' && i + 2 < v.size() && hex(v[i + 1]) >= 0 && hex(v[i + 2]) >= 0) {
      out += static_cast<char>(hex(v[i + 1]) * 16 + hex(v[i + 2]));
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

// A contact picture as phones send it: base64, folded, ended by an empty line.
std::string PhotoProperty() {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n";
  uint32_t seed = 0x4B414Cu;
  for (int line = 0; line < 60; ++line) {
    out += "    ";
    for (int i = 0; i < 72; ++i) {
      seed = seed * 1103515245u + 12345u;
      out += kDigits[(seed >> 16) & 63];
    }
    out += "\r\n";
  }
  return out + "\r\n";
}

// A line of the card starts with one of the heads.
bool Carries(const std::string& card, std::initializer_list<std::string_view> heads) {
  for (size_t at = 0; at < card.size();) {
    size_t eol = card.find('\n', at);
    for (std::string_view h : heads) {
      std::string head = card.substr(at, h.size());
      std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::toupper(c); });
      if (head == h) return true;
    }
    if (eol == std::string::npos) break;
    at = eol + 1;
  }
  return false;
}

bool IsQuotedPrintableLine(const std::string& line) {
  std::string head = line.substr(0, line.find(':'));
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::toupper(c); });
  return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// The value's text as UTF-8, read by its CHARSET parameter as vCard 2.1
// has it; unlabelled text stays as sent.
std::string ByCharset(const std::string& upperHead, const std::string& value) {
  size_t at = upperHead.find("CHARSET=");
  if (at == std::string::npos) return value;
  std::string name = upperHead.substr(at + 8, upperHead.find(';', at) - at - 8);
  if (name == "UTF-8") return value;
  if (name == "UCS2") {
    std::u16string text;
    for (size_t i = 0; i + 1 < value.size(); i += 2)
      text += static_cast<char16_t>((static_cast<uint8_t>(value[i]) << 8) | static_cast<uint8_t>(value[i + 1]));
    return TextToUtf8(text);
  }
  for (const auto& page : platform::CodePageTable()) {
    if (name != page.iconvName) continue;
    platform::WString text;
    if (!platform::ToUnicode(page.codePage, value, text)) return value;
    return TextToUtf8(std::u16string(text.begin(), text.end()));
  }
  return value;
}

// Splits at separators that are not escaped, removing the escapes.
std::vector<std::string> Components(std::string_view v) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      parts.back() += v[++i];
    } else if (v[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back() += v[i];
    }
  }
  return parts;
}

}  // namespace

Phonebook& IrmcStore::Book() {
  Phonebook* book = state_.FindPhonebook(kMemory);
  if (!book) {
    Phonebook& b = state_.phonebooks[kMemory];
    b.memory = kMemory;
    b.size = 500;
    b.textLength = 30;
    return b;
  }
  return *book;
}

std::string IrmcStore::Serial() const { return state_.irmc.serial.empty() ? state_.identity.imei : state_.irmc.serial; }

void IrmcStore::Note(char kind, const std::string& luid) {
  IrmcState& irmc = state_.irmc;
  ++irmc.changeCounter;
  irmc.log.push_back({kind, irmc.changeCounter, luid});
  while (irmc.log.size() > static_cast<size_t>(irmc.logLimit)) {
    irmc.logStart = irmc.log.front().changeCounter;
    irmc.log.erase(irmc.log.begin());
  }
}

void IrmcStore::Refresh() {
  IrmcState& irmc = state_.irmc;
  Phonebook& book = Book();
  for (auto it = irmc.luids.begin(); it != irmc.luids.end();) {
    if (book.entries.count(it->first)) {
      ++it;
      continue;
    }
    Note('D', it->second);
    it = irmc.luids.erase(it);
  }
  for (const auto& [location, entry] : book.entries) {
    if (irmc.luids.count(location)) continue;
    std::string luid = NewLuid();
    irmc.luids[location] = luid;
    Note('H', luid);
  }
}

std::string IrmcStore::NewLuid() {
  std::string digits = std::to_string(state_.irmc.nextLuid++);
  size_t length = static_cast<size_t>(state_.irmc.luidLength);
  return digits.size() < length ? std::string(length - digits.size(), '0') + digits : digits;
}

void IrmcStore::FactoryReset(const std::string& databaseId) {
  IrmcState& irmc = state_.irmc;
  Book().entries.clear();
  irmc.luids.clear();
  irmc.log.clear();
  irmc.changeCounter = 0;
  irmc.logStart = 0;
  irmc.nextLuid = 1;
  if (!databaseId.empty()) irmc.databaseId = databaseId;
}

void IrmcStore::RestoreBackup(const PhoneState& older) {
  IrmcState& irmc = state_.irmc;
  if (auto it = older.phonebooks.find(kMemory); it != older.phonebooks.end()) Book() = it->second;
  irmc.luids = older.irmc.luids;
  irmc.log = older.irmc.log;
  irmc.changeCounter = older.irmc.changeCounter;
  irmc.logStart = older.irmc.logStart;
  irmc.nextLuid = older.irmc.nextLuid;
}

std::optional<int> IrmcStore::LocationOfLuid(std::string_view luid) const {
  for (const auto& [location, l] : state_.irmc.luids)
    if (l == luid) return location;
  return std::nullopt;
}

namespace {

// Quoted-printable with every byte but letters and digits as a code, and a
// soft line break between the digits of the first code.
std::string WrappedQuotedPrintable(const std::string& text) {
  std::string out;
  bool split = false;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
      continue;
    }
    char code[4];
    std::snprintf(code, sizeof code, "=%02X", c);
    out += split ? std::string(code) : std::string(code, 2) + "=\r\n" + code[2];
    split = true;
  }
  return out;
}

}  // namespace

std::string IrmcStore::CardOf(int location) const {
  const Phonebook* book = state_.FindPhonebook(kMemory);
  if (!book) return {};
  auto it = book->entries.find(location);
  if (it == book->entries.end()) return {};
  if (auto foreign = state_.irmc.foreignCards.find(location); foreign != state_.irmc.foreignCards.end()) {
    std::string card = foreign->second;
    size_t end = card.rfind("END:VCARD");
    auto own = state_.irmc.luids.find(location);
    if (state_.irmc.level >= 4 && own != state_.irmc.luids.end() && end != std::string::npos)
      card.insert(end, "X-IRMC-LUID:" + own->second + "\r\n");
    return card;
  }
  std::string name = TextToUtf8(it->second.name);
  std::string charset = IsAscii(name) || state_.irmc.unlabelledText ? "" : ";CHARSET=UTF-8";
  std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  size_t space = name.rfind(' ');
  const auto& wrapped = state_.irmc.wrappedCards;
  if (std::find(wrapped.begin(), wrapped.end(), location) != wrapped.end()) {
    const char* head = ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    bool two = space != std::string::npos && space > 0 && space + 1 < name.size();
    std::string family = two ? name.substr(space + 1) : name, given = two ? name.substr(0, space) : "";
    card += std::string("N") + head + WrappedQuotedPrintable(family) + "=\r\n;" + WrappedQuotedPrintable(given) + "\r\n";
    card += std::string("FN") + head + WrappedQuotedPrintable(name) + "\r\n";
  } else if (state_.irmc.splitNames && space != std::string::npos && space > 0 && space + 1 < name.size())
    card += "N" + charset + ":" + Escaped(name.substr(space + 1)) + ";" + Escaped(name.substr(0, space)) + "\r\n";
  else
    card += "N" + charset + ":" + Escaped(name) + "\r\n";
  card += "FN" + charset + ":" + Escaped(name) + "\r\n";
  if (!it->second.number.empty()) card += "TEL:" + it->second.number + "\r\n";
  const auto& pagers = state_.irmc.pagerCards;
  if (std::find(pagers.begin(), pagers.end(), location) != pagers.end())
    card += "TEL;PAGER:+49555" + std::to_string(location) + "\r\n";
  const auto& shared = state_.irmc.sharedLuidCards;
  int shownLuid = std::find(shared.begin(), shared.end(), location) != shared.end() ? shared.front() : location;
  auto luid = state_.irmc.luids.find(shownLuid);
  if (state_.irmc.level >= 4 && state_.irmc.luidInCards && luid != state_.irmc.luids.end())
    card += "X-IRMC-LUID:" + luid->second + "\r\n";
  const auto& photos = state_.irmc.photoCards;
  if (std::find(photos.begin(), photos.end(), location) != photos.end()) card += PhotoProperty();
  card += "END:VCARD\r\n";
  if (state_.irmc.lfCards) card.erase(std::remove(card.begin(), card.end(), '\r'), card.end());
  const auto& broken = state_.irmc.brokenCards;
  // A damaged record: a quoted-printable name whose soft line break
  // swallows the card's end.
  if (std::find(broken.begin(), broken.end(), location) != broken.end())
    card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:" + Escaped(name) + "=\r\nEND:VCARD\r\n";
  return card;
}

bool IrmcStore::ReadCard(const std::string& card, PhonebookEntry& entry) const {
  // Unfolded lines; a quoted-printable soft line break joins the next line.
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < card.size(); ++i) {
    char c = card[i];
    if (c == '\r') continue;
    if (c == '\n') {
      if (i + 1 < card.size() && (card[i + 1] == ' ' || card[i + 1] == '\t')) continue;
      if (!line.empty() && line.back() == '=' && IsQuotedPrintableLine(line)) {
        line.pop_back();
        continue;
      }
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += c;
  }
  if (!line.empty()) lines.push_back(line);
  std::string family, given, formatted, number;
  bool haveCard = false;
  for (std::string& l : lines) {
    size_t colon = l.find(':');
    if (colon == std::string::npos) continue;
    std::string head = l.substr(0, colon);
    std::string raw = l.substr(colon + 1);
    std::string upperHead;
    for (char c : head) upperHead += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // Fields are split before they are decoded: a ";" of the coded text is
    // no separator.
    bool quoted = upperHead.find("QUOTED-PRINTABLE") != std::string::npos;
    auto decoded = [&](const std::string& text) { return ByCharset(upperHead, quoted ? QuotedPrintableDecoded(text) : text); };
    std::string value = decoded(raw);
    std::string property = upperHead.substr(0, upperHead.find(';'));
    if (property == "BEGIN" && value == "VCARD") haveCard = true;
    if (property == "N") {
      auto parts = Components(raw);
      family = decoded(parts[0]);
      if (parts.size() > 1) given = decoded(parts[1]);
    } else if (property == "FN") {
      formatted = decoded(Components(raw)[0]);
    } else if (property == "TEL" && number.empty()) {
      for (char c : value)
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == 'p' || c == 'w') number += c;
    }
  }
  if (!haveCard) return false;
  std::string name = !formatted.empty() ? formatted : given.empty() ? family : given + " " + family;
  if (name.empty() && number.empty()) return false;
  if (!IsPhonebookNumber(number)) return false;
  const Phonebook* book = state_.FindPhonebook(kMemory);
  size_t numberLength = book ? static_cast<size_t>(book->numberLength) : 40;
  size_t textLength = book ? static_cast<size_t>(book->textLength) : 30;
  entry.number = number.substr(0, numberLength);
  entry.type = !number.empty() && number[0] == '+' ? 145 : 129;
  std::u16string text = TextOf(name);
  entry.name = text.substr(0, textLength);  // the phone cuts what does not fit
  return true;
}

void IrmcStore::ForgetOwnProperties(int location, const std::string& card) {
  auto forget = [location](std::vector<int>& locations) {
    locations.erase(std::remove(locations.begin(), locations.end(), location), locations.end());
  };
  if (!Carries(card, {"PHOTO;", "PHOTO:"})) forget(state_.irmc.photoCards);
  if (!Carries(card, {"TEL;PAGER"})) forget(state_.irmc.pagerCards);
}

int IrmcStore::IndexToLocation(int index) {
  Phonebook& book = Book();
  // A static index, as IrMC's index level has it: index n is location n + 1
  // whether or not it holds an entry, and stays so across deletions.
  if (state_.irmc.staticIndex) return index >= 0 && index < book.size ? index + 1 : 0;
  int i = 0;
  for (const auto& [location, entry] : book.entries)
    if (i++ == index) return location;
  return 0;
}

std::string IrmcStore::DeviceInfo() const {
  return "MANU:" + state_.identity.manufacturer + "\r\nMOD:" + state_.identity.model + "\r\nSN:" + Serial() +
         "\r\nIRMC-VERSION:1.1\r\nPB-TYPE-TX:VCARD2.1\r\nPB-TYPE-RX:VCARD2.1\r\n";
}

std::string IrmcStore::InfoLog() {
  Phonebook& book = Book();
  int lastUsed = book.entries.empty() ? 0 : book.entries.rbegin()->first;
  char text[256];
  std::snprintf(text, sizeof text, "Total-Records:%zu\r\nLast-Used-Index:%d\r\nMaximum-Records:%d\r\nIEL:0x%X\r\n",
                book.entries.size(), lastUsed, book.size,
                state_.irmc.informationLevel     ? state_.irmc.informationLevel
                : state_.irmc.level >= 4 ? 8
                : state_.irmc.tellsLevel3        ? 4
                                                 : 2);
  std::string out = text;
  if (state_.irmc.level >= 4) out += "DID:" + state_.irmc.databaseId + "\r\nHD:YES\r\n";
  return out;
}

uint32_t IrmcStore::Shown(uint32_t counter) const {
  uint32_t modulus = state_.irmc.counterModulus;
  return modulus ? counter % modulus : counter;
}

std::optional<uint32_t> IrmcStore::CounterOf(uint32_t shown) const {
  uint32_t modulus = state_.irmc.counterModulus;
  if (!modulus) return shown;
  if (shown >= modulus) return std::nullopt;
  uint32_t now = state_.irmc.changeCounter;
  uint32_t behind = (Shown(now) + modulus - shown) % modulus;
  if (behind > now) return std::nullopt;
  return now - behind;
}

std::string IrmcStore::ChangeLog(uint32_t shownSince) {
  const IrmcState& irmc = state_.irmc;
  Phonebook& book = Book();
  std::string out = "SN:" + Serial() + "\r\nDID:" + irmc.databaseId + "\r\nTotal-Records:" +
                    std::to_string(book.entries.size()) + "\r\nMaximum-Records:" + std::to_string(book.size) + "\r\n";
  std::optional<uint32_t> since = CounterOf(shownSince);
  if (since && *since < irmc.logStart && irmc.logStarAfterEntries) {
    for (const auto& e : irmc.log)
      out += std::string(1, e.kind) + ":" + std::to_string(Shown(e.changeCounter)) + "::" + e.luid + "\r\n";
    return out + "*\r\n";
  }
  if (!since || *since < irmc.logStart || *since > irmc.changeCounter) return out + "*\r\n";
  for (const auto& e : irmc.log)
    if (e.changeCounter > *since)
      out += std::string(1, e.kind) + ":" + std::to_string(Shown(e.changeCounter)) + "::" + e.luid + "\r\n";
  return out;
}

IrmcAnswer IrmcStore::Get(std::string_view name) {
  Refresh();
  const bool level4 = state_.irmc.level >= 4;
  if (name == "telecom/devinfo.txt") return {kSuccess, DeviceInfo(), {}};
  if (name == "telecom/pb/info.log") return {kSuccess, InfoLog(), {}};
  if (name == "telecom/pb.vcf") {
    std::string all, sent;
    int cards = 0;
    const int shortAfter = state_.irmc.shortObjectCards;
    for (const auto& [location, entry] : Book().entries) {
      std::string card = CardOf(location);
      if (shortAfter < 0 || cards < shortAfter) sent += card;
      else if (cards == shortAfter && state_.irmc.shortObjectCutsCard) sent += card.substr(0, card.size() / 2);
      all += card;
      ++cards;
    }
    if (shortAfter >= 0) return {kSuccess, sent, {}, static_cast<int64_t>(all.size())};
    return {kSuccess, all, {},
            state_.irmc.lengthHeader ? static_cast<int64_t>(all.size()) + state_.irmc.lengthExcess : -1};
  }
  if (level4 && StartsWith(name, kLuidDir)) {
    std::string_view rest = name.substr(kLuidDir.size());
    if (rest == "cc.log") return {kSuccess, std::to_string(Shown(state_.irmc.changeCounter)) + "\r\n", {}};
    if (EndsWith(rest, ".log")) {
      auto since = Decimal(rest.substr(0, rest.size() - 4));
      if (!since) return {kNotFound, {}, {}};
      return {kSuccess, ChangeLog(*since), {}};
    }
    if (EndsWith(rest, ".vcf")) {
      auto location = LocationOfLuid(rest.substr(0, rest.size() - 4));
      if (!location) return {kNotFound, {}, {}};
      return {kSuccess, CardOf(*location), {}};
    }
    return {kNotFound, {}, {}};
  }
  if (StartsWith(name, kPbDir) && EndsWith(name, ".vcf")) {
    auto index = Decimal(name.substr(kPbDir.size(), name.size() - kPbDir.size() - 4));
    int location = index ? IndexToLocation(static_cast<int>(*index)) : 0;
    if (!location || !Book().entries.count(location)) return {kNotFound, {}, {}};
    return {kSuccess, CardOf(location), {}};
  }
  auto file = state_.obexFiles.find(std::string(name));
  if (file != state_.obexFiles.end()) return {kSuccess, file->second, {}};
  return {kNotFound, {}, {}};
}

IrmcAnswer IrmcStore::Put(std::string_view name, const std::optional<std::string>& body, std::string_view appParams) {
  Refresh();
  IrmcState& irmc = state_.irmc;
  Phonebook& book = Book();
  std::optional<uint32_t> expected;
  bool hardDelete = false;
  for (size_t at = 0; at + 2 <= appParams.size();) {
    uint8_t tag = static_cast<uint8_t>(appParams[at]);
    size_t length = static_cast<uint8_t>(appParams[at + 1]);
    if (at + 2 + length > appParams.size()) return {kBadRequest, {}, {}};
    std::string_view value = appParams.substr(at + 2, length);
    if (tag == 0x11) {
      std::optional<uint32_t> shown = Decimal(value);
      if (!shown) return {kBadRequest, {}, {}};
      // The counter after the change, which the phone does not show yet.
      expected = state_.irmc.counterModulus && *shown == Shown(irmc.changeCounter + 1) ? irmc.changeCounter + 1
                                                                                       : CounterOf(*shown);
      if (!expected) return {kConflict, {}, {}};
    }
    if (tag == 0x12) hardDelete = true;
    at += 2 + length;
  }
  // The client's view of the phonebook is older than a change it has not seen.
  if (expected && irmc.changeCounter > *expected) return {kConflict, {}, {}};
  if (expected && irmc.strictChangeCounter && irmc.changeCounter + 1 > *expected) return {kPreconditionFailed, {}, {}};
  const bool remove = !body || body->empty() || hardDelete;

  auto answerWith = [&](const std::string& luid) {
    std::string params;
    if (!luid.empty()) params += AppParam(0x01, luid);
    params += AppParam(0x02, std::to_string(Shown(irmc.changeCounter)));
    return IrmcAnswer{kSuccess, {}, params};
  };

  if (irmc.level >= 4 && StartsWith(name, kLuidDir) && EndsWith(name, ".vcf")) {
    std::string luid(name.substr(kLuidDir.size(), name.size() - kLuidDir.size() - 4));
    if (luid.empty()) {
      if (remove) return {kBadRequest, {}, {}};
      PhonebookEntry entry;
      if (!ReadCard(*body, entry)) return {kBadRequest, {}, {}};
      int location = book.FirstFree();
      if (!location) return {kForbidden, {}, {}};  // the memory is full
      entry.index = location;
      book.entries[location] = entry;
      std::string text = NewLuid();
      irmc.luids[location] = text;
      Note('H', text);
      return answerWith(text);
    }
    auto location = LocationOfLuid(luid);
    if (!location) return {kNotFound, {}, {}};
    if (remove) {
      book.entries.erase(*location);
      ForgetOwnProperties(*location, {});
      irmc.luids.erase(*location);
      Note('D', luid);
      return answerWith({});
    }
    PhonebookEntry entry;
    if (!ReadCard(*body, entry)) return {kBadRequest, {}, {}};
    ForgetOwnProperties(*location, *body);
    entry.index = *location;
    book.entries[*location] = entry;
    Note('H', luid);
    return answerWith(luid);
  }

  if (StartsWith(name, kPbDir) && EndsWith(name, ".vcf") && !StartsWith(name, kLuidDir)) {
    auto index = Decimal(name.substr(kPbDir.size(), name.size() - kPbDir.size() - 4));
    if (!index) return {kBadRequest, {}, {}};
    int location = IndexToLocation(static_cast<int>(*index));
    PhonebookEntry entry;
    // An empty card stands for a deletion on phones that take no empty PUT.
    bool emptyCard = !remove && !ReadCard(*body, entry);
    if (remove || emptyCard) {
      if (!location || !book.entries.count(location)) return {kNotFound, {}, {}};
      book.entries.erase(location);
      ForgetOwnProperties(location, {});
      auto luid = irmc.luids.find(location);
      if (luid != irmc.luids.end()) {
        Note('D', luid->second);
        irmc.luids.erase(luid);
      }
      return {kSuccess, {}, {}};
    }
    if (!location && state_.irmc.staticIndex) return {kForbidden, {}, {}};  // beyond the memory
    if (!location) {
      if (*index != book.entries.size()) return {kNotFound, {}, {}};
      location = book.FirstFree();
      if (!location) return {kForbidden, {}, {}};
    }
    ForgetOwnProperties(location, *body);
    entry.index = location;
    book.entries[location] = entry;
    Refresh();
    auto luid = irmc.luids.find(location);
    if (luid != irmc.luids.end() && !(irmc.log.size() && irmc.log.back().luid == luid->second &&
                                      irmc.log.back().changeCounter == irmc.changeCounter))
      Note('H', luid->second);
    return {kSuccess, {}, {}};
  }
  // Pictures and ring tones: files of the phone's own folders.
  if (!name.empty() && !StartsWith(name, kTelecomDir) && name.find('/') == std::string_view::npos) {
    if (!remove) {
      state_.obexFiles[std::string(name)] = *body;
      return {kSuccess, {}, {}};
    }
    return state_.obexFiles.erase(std::string(name)) ? IrmcAnswer{kSuccess, {}, {}} : IrmcAnswer{kNotFound, {}, {}};
  }
  return {kForbidden, {}, {}};
}

}  // namespace phonesim
