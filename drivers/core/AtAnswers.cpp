#include "drivers/core/AtAnswers.h"

#include <cstring>

#include "drivers/core/HexText.h"
#include "drivers/core/dFieldScanner.h"

namespace {

// The scanner over text, blanks after the colon skipped.
dFieldScanner Scan(std::string_view text) {
  dFieldScanner s(text.data(), text.size());
  s.skipBlanks();
  return s;
}

std::string Field(dFieldScanner& s, size_t most) {
  std::string out(most + 1, '\0');
  s.getField(out.data(), out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string International(std::string number, int type) {
  if (type == 145 && !number.empty() && number[0] != '+') number.insert(0, 1, '+');
  return number;
}

// Longest texts kept: a number of GSM 03.40's 20 digits with room, a store name.
constexpr size_t kNumberChars = 39;
constexpr size_t kCodeChars = 15;

int ReadStateWord(dFieldScanner& s) {
  char state[16];
  s.getField(state, sizeof state);
  static const char* const kStates[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(state, kStates[i]) == 0) return i;
  return 0;
}

// The TPDU length of a PDU-mode header, after its state: the last field
// when it is a plain number, 0 when the header has none.
size_t HeaderPduLength(dFieldScanner& s) {
  size_t lastComma = s.length();
  bool quoted = false;
  for (size_t p = s.position(); p < s.length(); ++p) {
    char c = s.text()[p];
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) lastComma = p;
  }
  if (lastComma == s.length()) return 0;
  s.seek(lastComma + 1);
  int length = 0;
  if (!s.getNumber(&length)) return 0;
  s.skipBlanks();
  return s.atEnd() && length > 0 ? static_cast<size_t>(length) : 0;
}

// The header after a +CMGL index or from a +CMGR's start.
void ReadHeader(dFieldScanner& s, bool textMode, MessageHeader& out) {
  if (textMode) {
    out.state = ReadStateWord(s);
    if (s.accept(',')) out.otherParty = Field(s, kNumberChars);
  } else {
    // <stat>,[<alpha>],<length>; phones (none named) also send
    // <stat>,<length>, <stat>,<alpha>,,<length> and a bare <stat>.
    out.state = s.getNumber();
    out.pduLength = HeaderPduLength(s);
  }
}

}  // namespace

std::optional<PhonebookRange> ParseCpbrRange(std::string_view text) {
  dFieldScanner s = Scan(text);
  s.accept('(');
  PhonebookRange out;
  if (!s.getNumber(&out.first)) return std::nullopt;
  s.accept('-');
  s.getNumber(&out.last);
  s.accept(')');
  int v = 0;
  if (s.accept(',') && s.getNumber(&v)) out.maxNumberLength = v;
  if (s.accept(',') && s.getNumber(&v)) out.maxNameLength = v;
  return out;
}

std::optional<PhonebookUse> ParseCpbs(std::string_view text) {
  dFieldScanner s = Scan(text);
  s.skipFields(',', 1);
  PhonebookUse out;
  bool counts = s.position() > 0 && s.text()[s.position() - 1] == ',' && s.getNumber(&out.used) && s.accept(',') &&
                s.getNumber(&out.total);
  if (!counts) return std::nullopt;
  return out;
}

MessageHeader ParseCmgr(std::string_view text, bool textMode) {
  dFieldScanner s = Scan(text);
  MessageHeader out;
  ReadHeader(s, textMode, out);
  return out;
}

MessageHeader ParseCmgl(std::string_view text, bool textMode) {
  dFieldScanner s = Scan(text);
  MessageHeader out;
  out.index = s.getNumber();
  s.accept(',');
  ReadHeader(s, textMode, out);
  return out;
}

std::optional<std::string> ParseCscsRead(std::string_view text) {
  dFieldScanner s = Scan(text);
  if (!s.peek('"')) return std::nullopt;
  return Field(s, 15);
}

std::optional<int> ParseCsq(std::string_view text) {
  dFieldScanner s = Scan(text);
  int rssi = 0;
  if (!s.getNumber(&rssi)) return std::nullopt;
  return rssi;
}

std::optional<CregLocation> ParseCreg(std::string_view text) {
  dFieldScanner s = Scan(text);
  int n = 0;
  if (!s.getNumber(&n) || n != 2) return std::nullopt;
  s.skipFields(',', 2);
  CregLocation out;
  out.areaCode = Field(s, kCodeChars);
  out.cellId = Field(s, kCodeChars);
  if (out.areaCode.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> ParseCops(std::string_view text) {
  dFieldScanner s = Scan(text);
  s.skipFields(',', 2);
  if (s.position() == 0 || s.text()[s.position() - 1] != ',') return std::nullopt;  // no second ","
  std::string code = Field(s, kCodeChars);
  if (code.empty()) return std::nullopt;
  // Country code, a blank, then the network code with all its digits.
  if (code.size() > 3) code.insert(3, 1, ' ');
  return code;
}

std::optional<std::string> ParseCsca(std::string_view text) {
  dFieldScanner s = Scan(text);
  if (s.atEnd()) return std::nullopt;
  std::string number = Field(s, kNumberChars);
  int type = s.accept(',') ? s.getNumber() : 0;
  return International(std::move(number), type);
}

std::optional<int> ParseCpms(std::string_view text) {
  dFieldScanner s = Scan(text);
  int used = 0;
  if (!s.getNumber(&used)) return std::nullopt;
  return used;
}

std::optional<NewMessage> ParseCmti(std::string_view text) {
  dFieldScanner s = Scan(text);
  NewMessage out;
  out.store = Field(s, 9);
  if (out.store.empty()) return std::nullopt;
  out.index = s.accept(',') ? s.getNumber() : 0;
  return out;
}

std::optional<std::string> ParseClip(std::string_view text) {
  dFieldScanner s = Scan(text);
  if (s.atEnd()) return std::nullopt;
  std::string number = Field(s, kNumberChars);
  int type = s.accept(',') ? s.getNumber() : 0;
  return International(std::move(number), type);
}

std::string_view PduLineHex(std::string_view line) {
  while (!line.empty() && (line.back() == '"' || line.back() == ' ')) line.remove_suffix(1);
  return line;
}

std::optional<PduLine> ParsePduLine(std::string_view line, bool textMode, size_t headerLength) {
  const std::string_view hex = PduLineHex(line);
  PduLine out;
  if (textMode) {
    out.length = HexToBytes(hex.data(), hex.size(), out.bytes.data(), out.bytes.size());
    if (out.length * 2 != hex.size()) return std::nullopt;
    return out;
  }
  // The TPDU follows the service-centre address, whose length octet
  // comes first.
  if (hex.size() % 2 != 0 || hex.size() > out.bytes.size() * 2) return std::nullopt;
  out.length = HexToBytes(hex.data(), hex.size(), out.bytes.data(), out.bytes.size());
  if (out.length == 0 || out.length * 2 != hex.size()) return std::nullopt;
  out.tpduOffset = 1u + out.bytes[0];
  if (out.tpduOffset >= out.length) return std::nullopt;
  out.lengthAgrees = headerLength == 0 || headerLength == out.length - out.tpduOffset;
  return out;
}

std::optional<ObjectBlockHeader> ParseSbnrHeader(std::string_view text) {
  dFieldScanner s = Scan(text);
  ObjectBlockHeader out;
  out.type = Field(s, 15);
  s.accept(',');
  out.index = s.getNumber();
  if (!(s.accept(',') && s.getNumber(&out.block) && s.accept(',') && s.getNumber(&out.count))) return std::nullopt;
  return out;
}

std::optional<ObjectBlock> ParseSbnrBlock(std::string_view line, bool lastBlock) {
  ObjectBlock out;
  if (line.size() > out.bytes.size() * 2 || line.size() % 2 != 0) return std::nullopt;
  if (!lastBlock && line.size() != out.bytes.size() * 2) return std::nullopt;
  out.length = HexToBytes(line.data(), line.size(), out.bytes.data(), out.bytes.size());
  if (out.length * 2 != line.size()) return std::nullopt;
  return out;
}
