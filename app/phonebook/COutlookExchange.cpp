#include "app/phonebook/COutlookExchange.h"

#include <algorithm>
#include <vector>

#include "app/common/COutlookContact.h"
#include "app/phonebook/COutlookListItem.h"
#include "app/phonebook/CPhonebookEntry.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr uint8_t kMagic[4] = {'K', 'X', 'C', '1'};
// Far beyond any phonebook; a longer file is no state of ours.
constexpr size_t kMaxFileBytes = 64u << 20;

WString Text(const char16_t* t) { return t ? WString(t) : WString(); }

bool IsDialChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u'+'; }

// Whether both have the same dial characters in the same order.
bool SameDialChars(WStringView a, WStringView b) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && !IsDialChar(a[i])) ++i;
    while (j < b.size() && !IsDialChar(b[j])) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i++] != b[j++]) return false;
  }
}

int FieldOfKind(int32_t kind) {
  switch (kind) {
    case NUMBER_MOBILE: return COutlookExchange::MOBILE;
    case NUMBER_HOME: return COutlookExchange::HOME;
    case NUMBER_WORK: return COutlookExchange::WORK;
    case NUMBER_FAX: return COutlookExchange::FAX;
    default: return COutlookExchange::GENERAL;
  }
}


void PutText(std::vector<uint8_t>& out, const WString& t) {
  uint8_t n[4];
  // ASCII, nearly every text, is its own UTF-8.
  if (std::all_of(t.begin(), t.end(), [](char16_t c) { return c < 0x80; })) {
    platform::PutLE32(n, static_cast<uint32_t>(t.size()));
    out.insert(out.end(), n, n + 4);
    for (char16_t c : t) out.push_back(static_cast<uint8_t>(c));
    return;
  }
  std::string u = platform::Utf16ToUtf8(t);
  platform::PutLE32(n, static_cast<uint32_t>(u.size()));
  out.insert(out.end(), n, n + 4);
  out.insert(out.end(), u.begin(), u.end());
}

bool GetText(const std::vector<uint8_t>& in, size_t& at, WString& t) {
  if (in.size() - at < 4) return false;
  uint32_t n = platform::GetLE32(in.data() + at);
  at += 4;
  if (in.size() - at < n) return false;
  t = platform::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(in.data() + at), n));
  at += n;
  return true;
}

}  // namespace

std::string COutlookExchange::DefaultPath() { return platform::KalumoHome() + "/contacts-exchange.dat"; }

COutlookExchange::Values COutlookExchange::OfEntry(const CPhonebookEntry& e, bool contactList, bool allNumbers) {
  Values out;
  out.v[NAMES] = contactList ? Text(e.GetName()) + u'\n' + Text(e.GetFirstName()) : Text(e.GetName());
  out.v[COMPANY] = Text(e.GetCompany());
  out.v[TITLE] = Text(e.GetTitle());
  out.v[ADDRESS] = Text(e.GetAddress());
  out.v[NOTE] = Text(e.GetNote());
  out.v[EMAIL] = Text(e.GetEmail());
  if (allNumbers) {
    out.v[GENERAL] = Text(e.GetGeneralNumber());
    out.v[MOBILE] = Text(e.GetMobileNumber());
    out.v[HOME] = Text(e.GetHomeNumber());
    out.v[WORK] = Text(e.GetWorkNumber());
    out.v[FAX] = Text(e.GetFaxNumber());
  } else {
    out.v[FieldOfKind(e.m_nPreferredKind)] = Text(NumberOfKind(e, e.m_nPreferredKind));
  }
  return out;
}

COutlookExchange::Values COutlookExchange::OfContact(const COutlookContact& c, bool contactList, bool allNumbers,
                                                     int32_t preferredKind, int32_t saveTo) {
  Values out;
  const WString& last = c.Get(COutlookContact::LAST_NAME);
  const WString& first = c.Get(COutlookContact::FIRST_NAME);
  // As an import names the entry: the company stands in for a missing name.
  if (last.empty() && first.empty()) {
    out.v[NAMES] = contactList ? c.Get(COutlookContact::COMPANY) + u'\n' : c.Get(COutlookContact::COMPANY);
  } else if (contactList) {
    out.v[NAMES] = last + u'\n' + first;
  } else {
    // Merged as CPhonebookEntryEx::MergeNames merges an entry's two names.
    WStringView name(last.c_str()), firstName(first.c_str());
    if (!name.empty() && !firstName.empty()) out.v[NAMES] = JoinNames(firstName, name, g_nNameOrder.load());
    else out.v[NAMES] = WString(name.empty() ? firstName : name);
  }
  out.v[COMPANY] = c.Get(COutlookContact::COMPANY);
  out.v[TITLE] = c.Get(COutlookContact::JOB_TITLE);
  out.v[ADDRESS] = c.Get(COutlookContact::ADDRESS);
  out.v[NOTE] = c.Get(COutlookContact::NOTE);
  out.v[EMAIL] = c.Get(COutlookContact::EMAIL);
  if (allNumbers) {
    out.v[GENERAL] = CleanContactNumber(c.Get(COutlookContact::PAGER));
    out.v[MOBILE] = CleanContactNumber(c.Get(COutlookContact::MOBILE));
    out.v[HOME] = CleanContactNumber(c.Get(COutlookContact::HOME));
    out.v[WORK] = CleanContactNumber(c.Get(COutlookContact::BUSINESS));
    out.v[FAX] = CleanContactNumber(c.Get(COutlookContact::BUSINESS_FAX));
  } else {
    out.v[FieldOfKind(preferredKind)] = CleanContactNumber(c.Get(ContactPositionOfSaveTo(saveTo)));
  }
  return out;
}

bool COutlookExchange::Same(int field, WStringView a, WStringView b) {
  if (field >= GENERAL) return SameDialChars(a, b);
  return a == b;
}

bool COutlookExchange::Load(const std::string& path) {
  m_path = path;
  m_pairs.clear();
  std::vector<uint8_t> in;
  if (!platform::ReadWholeFile(path, in, kMaxFileBytes)) return false;
  if (in.size() < 4 || !std::equal(kMagic, kMagic + 4, in.begin())) return false;
  std::map<int32_t, Pair> pairs;
  size_t at = 4;
  while (at < in.size()) {
    if (in.size() - at < 8) return false;
    int32_t oid = static_cast<int32_t>(platform::GetLE32(in.data() + at));
    uint32_t known = platform::GetLE32(in.data() + at + 4);
    at += 8;
    Pair& p = pairs[oid];
    for (int f = 0; f < kFields; ++f) {
      if (!(known & (1u << f))) continue;
      p.known[f] = true;
      if (!GetText(in, at, p.entry[f]) || !GetText(in, at, p.contact[f])) return false;
    }
  }
  m_pairs = std::move(pairs);
  return true;
}

bool COutlookExchange::Save() {
  if (m_path.empty()) m_path = DefaultPath();
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  // About the size the pairs take, so the buffer is not grown for each.
  out.reserve(4 + m_pairs.size() * (8 + kFields * 24));
  for (const auto& [oid, p] : m_pairs) {
    uint8_t head[8];
    uint32_t known = 0;
    for (int f = 0; f < kFields; ++f)
      if (p.known[f]) known |= 1u << f;
    platform::PutLE32(head, static_cast<uint32_t>(oid));
    platform::PutLE32(head + 4, known);
    out.insert(out.end(), head, head + 8);
    for (int f = 0; f < kFields; ++f) {
      if (!p.known[f]) continue;
      PutText(out, p.entry[f]);
      PutText(out, p.contact[f]);
    }
  }
  return platform::WriteFileAtomically(m_path, out.data(), out.size());
}

const COutlookExchange::Pair* COutlookExchange::Find(int32_t oid) const {
  auto it = m_pairs.find(oid);
  return it == m_pairs.end() ? nullptr : &it->second;
}
