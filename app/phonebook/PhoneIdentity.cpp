#include "app/phonebook/PhoneIdentity.h"

#include <cstring>

#include "app/phonebook/CPhonebookEntry.h"

namespace {

constexpr size_t kMostChars = 32;  // an IMEI with its check digits, and room

bool IsResult(const std::string& line) {
  return line == "OK" || line == "ERROR" || line.rfind("+CME ERROR", 0) == 0 || line.rfind("+CMS ERROR", 0) == 0;
}

std::string Trimmed(std::string s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '"')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '"')) --b;
  return s.substr(a, b - a);
}

}  // namespace

platform::WString PhoneIdentity::ToText(uint32_t syncCount) const {
  platform::WString text = platform::Utf8ToUtf16(serial) + u"/" + platform::Utf8ToUtf16(subscriber);
  if (syncCount) text += u"/" + platform::Utf8ToUtf16(std::to_string(syncCount));
  return text;
}

PhoneIdentity PhoneIdentity::FromText(platform::WStringView text, uint32_t* syncCount) {
  PhoneIdentity out;
  if (syncCount) *syncCount = 0;
  size_t slash = text.find(u'/');
  if (slash == platform::WStringView::npos) return out;
  out.serial = platform::Utf16ToUtf8(text.substr(0, slash));
  platform::WStringView rest = text.substr(slash + 1);
  size_t count = rest.find(u'/');
  out.subscriber = platform::Utf16ToUtf8(rest.substr(0, count));
  if (count != platform::WStringView::npos && syncCount) {
    uint64_t n = 0;
    for (char16_t c : rest.substr(count + 1)) {
      if (c < u'0' || c > u'9' || n > 0xFFFFFFFFull / 10) return out;
      n = n * 10 + (c - u'0');
    }
    *syncCount = n > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(n);
  }
  return out;
}

platform::WString PhoneIdentity::SyncKey(int32_t memory) const {
  const bool sim = memory == MEMORY_SIM;
  const std::string& own = sim ? subscriber : serial;
  const std::string& other = sim ? serial : subscriber;
  if (own.empty() && other.empty()) return {};
  return platform::Utf8ToUtf16((sim ? "SIM " : "Phone ") + (own.empty() ? "by " + other : own));
}

std::string PhoneIdentity::ParseAnswer(const char* reply) {
  if (!reply) return {};
  const char* p = reply;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    std::string line(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    p = end ? end + 1 : p + line.size();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trimmed(line);
    if (line.empty() || line.rfind("AT", 0) == 0 || line.rfind("at", 0) == 0) continue;
    if (IsResult(line)) return {};
    // "+CGSN: 3500..." as some phones name it.
    if (line[0] == '+') {
      size_t colon = line.find(':');
      if (colon == std::string::npos) return {};
      line = Trimmed(line.substr(colon + 1));
    }
    if (line.empty() || line.size() > kMostChars) return {};
    for (char c : line)
      if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E || c == '/') return {};
    return line;
  }
  return {};
}

bool PhoneIdentity::IsOther(const PhoneIdentity& last, const PhoneIdentity& now, int32_t memory) {
  auto differ = [](const std::string& a, const std::string& b, bool* told) {
    if (a.empty() || b.empty()) return false;
    *told = true;
    return a != b;
  };
  bool told = false;
  const bool sim = memory == MEMORY_SIM;
  bool other = differ(sim ? last.subscriber : last.serial, sim ? now.subscriber : now.serial, &told);
  if (told) return other;
  return differ(sim ? last.serial : last.subscriber, sim ? now.serial : now.subscriber, &told);
}

platform::WString PhoneIdentity::Describe(int32_t memory) const {
  const bool sim = memory == MEMORY_SIM;
  platform::WString out;
  auto add = [&out](const char16_t* what, const std::string& id) {
    if (id.empty()) return;
    if (!out.empty()) out += u", ";
    out += what + platform::Utf8ToUtf16(id);
  };
  add(sim ? u"SIM " : u"phone ", sim ? subscriber : serial);
  add(sim ? u"phone " : u"SIM ", sim ? serial : subscriber);
  return out.empty() ? platform::WString(u"unknown") : out;
}
